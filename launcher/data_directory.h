#pragma once
// Where the installed program keeps its command file, and how that file is made on first start.
#include <string>

// $XDG_DATA_HOME/tolmira, or ~/.local/share/tolmira when XDG_DATA_HOME is unset, empty or
// relative (the base directory rules ignore a relative one). Empty when there is no home.
std::string TolmiraDataDirectory();

// Outcome of a step of the start-up; `error` says why in the user's language when not ok.
struct StartupStep {
    bool ok = true;
    std::string error;
};

// Creates `directory` and its missing parents (new ones private to the user).
StartupStep MakeDirectories(const std::string& directory);

// Gives `directory` the command file httpcmd.db3 with its table, made from the schema file,
// when the file is missing or empty. A file that holds anything is left exactly as it is.
StartupStep ProvisionCommandFile(const std::string& directory, const std::string& schemaPath);
