#pragma once
// Qt's own texts (the standard buttons, the file and print dialogs and their
// questions) in Russian, as the rest of the program speaks.

class QCoreApplication;

namespace kv::app {

// Installs Qt's Russian translation from the system's translations folder
// and makes Russian the default locale. False when the translation is not
// installed (Qt's texts then stay English; the program still works).
bool installRussianTranslation(QCoreApplication &app);

} // namespace kv::app
