#include "commands/command_catalogue.h"

#include <utility>

void CommandCatalogue::AppendEntry(CString shown, StoredName stored)
{
    m_entries.push_back({std::move(shown), std::move(stored)});
}

void CommandCatalogue::RemoveEntry(int index)
{
    if (index >= 0 && index < EntryCount()) m_entries.erase(m_entries.begin() + index);
}

const CatalogueEntry* CommandCatalogue::EntryAt(int index) const
{
    return index >= 0 && index < EntryCount() ? &m_entries[static_cast<size_t>(index)] : nullptr;
}

const CatalogueEntry* CommandCatalogue::FindShown(const CString& shown) const
{
    // Compared as the list shows them, without converting anything: Save runs this over
    // every entry.
    for (const CatalogueEntry& entry : m_entries)
        if (entry.shown == shown) return &entry;
    return nullptr;
}
