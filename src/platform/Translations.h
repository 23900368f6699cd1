#pragma once

class QCoreApplication;

// Loads Qt's Spanish translation, so that standard buttons read "Aceptar"
// and "Cancelar".
void installSpanishTranslation(QCoreApplication& app);
