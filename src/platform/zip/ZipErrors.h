#pragma once
// Russian reasons for libzip's error codes, shared by the reader and the
// writer of archives: libzip's own (English) texts never reach the user.

#include <QString>

namespace kv::zip {

// What a user can do about libzip's error `code`.
QString reasonOf(int code);

} // namespace kv::zip
