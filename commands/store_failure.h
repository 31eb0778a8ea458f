#pragma once
// Why the store refused a write, as one line for the person, in Chinese (UTF-8): what went
// wrong in the user's terms, then SQLite's own words for whoever looks closer.
#include <string>

#include "commands/command_store.h"

std::string StoreFailureReason(const StoreResult& result);
