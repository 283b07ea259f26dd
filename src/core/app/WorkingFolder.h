#pragma once
// The folder the program works in. Started in a folder that holds Sys (any
// letter case) it works there, as always; started elsewhere (from the desktop
// menu the current folder is the home folder) it works in a folder of its own
// under the user's data folder, prepared on first use like `kvirton-cli init`.

#include <QString>

namespace kv::app {

// Name of the per-user working folder under the data home.
inline constexpr const char *kUserFolderName = "kvirton";

// The working folder for a program started in `currentFolder`: the current
// folder itself when it holds a Sys folder (any letter case), otherwise
// `<data home>/kvirton`, where the data home is `xdgDataHome` when that is
// an absolute path and `<homeFolder>/.local/share` otherwise.
QString chooseWorkingFolder(const QString &currentFolder, const QString &xdgDataHome,
                            const QString &homeFolder);

// The same with the process environment (XDG_DATA_HOME) and home folder.
QString chooseWorkingFolder(const QString &currentFolder);

// Chooses the working folder for the current folder, prepares it when it is
// not the current one (Sys with the three tables and Base, where missing) and
// makes it current. Returns the folder; throws std::runtime_error (or
// dbf::DbfError) with a Russian message naming the folder when it cannot be
// prepared or entered, leaving the current folder as it was.
QString enterWorkingFolder();

// What the program may do with the base of a working folder.
enum class BaseUse {
    Change, // read and change it
    Read,   // only read it: its Sys folder or a table cannot be written (a CD,
            // a read-only share), so nothing there is changed, sys.ini neither
    None,   // nothing: no Sys folder, one that cannot be read, or a table
            // missing where it cannot be made
};

// What the program may do with the base in `folder`. For None, `why` (when
// given) says in Russian which folder cannot be used and why; otherwise it
// is cleared.
BaseUse baseUseOfFolder(const QString &folder, QString *why = nullptr);

// Whether the program may write the file or folder `path`: access(2) asks
// the system, which also knows a file system mounted read-only.
bool isWritablePath(const std::string &path);

// The test of isWritablePath, replaced by tests: the superuser they run as
// may write where a user may not. Null restores access(2). Returns the test
// that was in place.
using WritablePathTest = bool (*)(const std::string &path);
WritablePathTest setWritablePathTest(WritablePathTest test);

} // namespace kv::app
