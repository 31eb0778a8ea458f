#pragma once
// What the catalogue keeps in memory beside its list box: for every list entry, in the list's
// order, the name as the list shows it and as the store holds it; and the dictionary from the
// stored name to the command's URL and form data. The stored name is the key because it is
// what reaches the row: two names the locale cannot show may look alike in the list.
#include <map>
#include <vector>

#include "commands/command_store.h"
#include "platform/text/CString.h"

// The URL and the form data as they were saved or loaded, kept apart: either may hold commas.
struct CommandRequest {
    CString url;
    CString postData;
    bool operator==(const CommandRequest&) const = default;
};

struct CatalogueEntry {
    CString shown;      // the list's text, in the ANSI code page
    StoredName stored;  // the bytes of cmdname
};

class CommandCatalogue {
public:
    using Dictionary = std::map<StoredName, CommandRequest>;

    // Entries follow the list box: appended and removed exactly where it is.
    void AppendEntry(CString shown, StoredName stored);
    void RemoveEntry(int index);
    // Null when there is no entry at `index`.
    const CatalogueEntry* EntryAt(int index) const;
    // The first entry whose text is `shown`, byte for byte; null when none is.
    const CatalogueEntry* FindShown(const CString& shown) const;
    int EntryCount() const { return static_cast<int>(m_entries.size()); }

    // The dictionary: keys unique, compared byte for byte.
    void AddIfAbsent(const StoredName& name, CommandRequest request) { m_dictionary.try_emplace(name, std::move(request)); }
    // Creates an empty command for a name that has none, as a lookup for reading does too.
    CommandRequest& operator[](const StoredName& name) { return m_dictionary[name]; }
    void Erase(const StoredName& name) { m_dictionary.erase(name); }
    const Dictionary& dictionary() const { return m_dictionary; }

private:
    std::vector<CatalogueEntry> m_entries;
    Dictionary m_dictionary;
};
