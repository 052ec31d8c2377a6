#pragma once

#include "ZunoLanguage.h"

#include <QTranslator>

// Qt's own words in the studio's language: the file dialog of the snapshot ("Save As", "Look in:",
// the replace question), the standard buttons of message boxes, the text fields' menus. They come
// from Qt's translations (qtbase_<language>.qm); English needs none. The Super key is written as the
// desktop writes it, "Super+Alt+T" in every menu (Qt's own word on Linux is "Meta"; the exported tray
// menu already sends the key as "Super"). Main thread only.
class CamQtWords : public QTranslator {
    Q_OBJECT
public:
    explicit CamQtWords(QObject *parent = nullptr);
    ~CamQtWords() override;

    // Takes Qt's words of `language`; once installed, every open window is told to translate anew.
    // False when Qt has no translation of it here: its dialogs then stay English.
    bool setLanguage(ZunoLanguage language);

    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
        int n = -1) const override;

private:
    QTranslator *m_qt;
    bool m_qtLoaded = false;
};
