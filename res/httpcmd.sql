-- The command store's table. The program never creates it: the run script (or you, by hand)
-- makes httpcmd.db3 from this file where Tolmira starts; installed, the launcher does.
CREATE TABLE IF NOT EXISTS cmd (
  cmdname     TEXT,
  cmdurl      TEXT,
  cmdpostdata TEXT,
  cmdtype     TEXT
);
