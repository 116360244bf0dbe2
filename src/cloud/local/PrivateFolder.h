#pragma once

#include <QString>

namespace orvella::cloud::local {

// The data folder holds a school's personal data and the accounts' hashes: only its owner may read
// it, whoever created the folder or its files. Makes the folder and its subfolders 0700 and its
// files 0600 (links are left alone); a change that fails is logged, not fatal.
void makeFolderPrivate(const QString &folder);

} // namespace orvella::cloud::local
