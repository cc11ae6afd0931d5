#pragma once

// Libraries of realistic prompts for the benchmarks (Chinese and English in runs, with
// punctuation and line breaks), written once per size into a scratch folder in the store's own
// file form.
#include <QByteArray>
#include <QString>
#include <memory>

#include "library/data_manager.h"

namespace bench {

// The library sizes every store benchmark runs at.
inline constexpr int SIZES[] = {100, 1000, 10000, 50000};

DataManager::Json make_library(int size);
// Writes data_<size>.json into `folder`, in the store's exact file form.
void write_library(const QString& folder, int size);
// The scratch folder of this run (removed at exit).
QString scratch_path();
// The library file of `size` prompts in the scratch folder, written on first use.
QString library_file(int size);
// A store of its own, loaded from a fresh copy of the library file.
std::unique_ptr<DataManager> open_copy(int size, const char* name);
QByteArray file_bytes(const QString& path);

}  // namespace bench
