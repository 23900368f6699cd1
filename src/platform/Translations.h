#pragma once

class QCoreApplication;

// Makes Spanish the program's language whatever the machine's: Spanish as
// the default locale, Qt's Spanish translation (standard buttons read
// "Aceptar" and "Cancelar"), and the program's own Spanish for the texts of
// Qt's dialogs that Qt's translation lacks.
void installSpanishTranslation(QCoreApplication& app);
