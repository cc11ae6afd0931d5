#pragma once

#include <vector>

#include "library/data_manager.h"

// Lets a test lay out records that no operation of the store would make (a record without a
// use count, a list to sort), before it searches. The search index and the last written text
// are dropped, so both are made afresh from whatever the test leaves.
struct DataManagerTestAccess {
    static std::vector<DataManager::Json>& records(DataManager& store)
    {
        store._index.reset();
        store._file.forget_text();
        return store._prompts;
    }
};
