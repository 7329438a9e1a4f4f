#pragma once
// Translation of visible texts: Portuguese, Spanish and English.
//
// A LangDispatcher holds the session language (1 Portuguese, 2 Spanish,
// 3 English); the module's data module sets it at the session handshake and
// every form's TranslationTable follows it. A table maps
//   "<component>.Caption", "<component>.Hint", "Caption" (the form's own) and
//   message ids such as "IDS_0"
// to the three texts. A missing or empty translation shows the Portuguese text.
//
//   auto* siLang = new TranslationTable(this, "siLang_F_DetailGrid5");
//   siLang->Add("IDS_1", "Dados alterados. Deseja gravar o registro?",
//               "Desea gravar el registro?", "Do you save record?");
//   siLang->Add("B_Novo.Caption", "&Novo", "&Nuevo", "&New");
//   SetTranslations(siLang);            // applied now and on every language change
//   MessageDlg(siLang->Text("IDS_1"), mtConfirmation, mbYesNoCancel);

#include "platform/ui/component.h"

#include <QHash>
#include <QLocale>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace ne::ui {

enum class Language : int { Portuguese = 1, Spanish = 2, English = 3 };

// From the session parameter "LANGUAGE": 2 and 3 select Spanish and English,
// anything else Portuguese.
Language LanguageFromCode(int code);

// The locale of a language (pt_BR, es_ES, en_US): month and day names,
// Qt's own texts.
QLocale LanguageLocale(Language language);
// That of the session's active language.
QLocale SessionLocale();

// Qt's own texts (standard buttons, file dialogs, calendars) in the session
// language: installs Qt's translation file for it and makes its locale the
// default, replacing what an earlier call installed. A language without a
// translation file keeps Qt's English texts.
void AdoptQtLanguage(Language language);
// Takes both out again (the module's exit), restoring the host's locale.
void ReleaseQtLanguage();

class LangDispatcher {
public:
    // The module-wide dispatcher (the data module's siLangDispatcher_Main).
    static LangDispatcher& Main();

    Language ActiveLanguage() const { return language_; }
    // Retranslates every registered table.
    void SetActiveLanguage(Language language);

    // Tables register themselves; the handle unregisters.
    int Subscribe(std::function<void(Language)> onChange);
    void Unsubscribe(int handle);

private:
    Language language_ = Language::Portuguese;
    int next_handle_ = 1;
    std::vector<std::pair<int, std::function<void(Language)>>> subscribers_;
};

class TranslationTable : public QObject, public Component {
public:
    // `owner`: the form (or any widget of it) whose components it translates.
    TranslationTable(QWidget* owner, const QString& name, LangDispatcher& dispatcher = LangDispatcher::Main());
    ~TranslationTable() override;

    // Portuguese, Spanish, English.
    TranslationTable& Add(const QString& key, const QString& pt, const QString& es, const QString& en);

    // The text of a key in the active language ("" when the key is unknown).
    QString Text(const QString& key) const;
    QString Text(const QString& key, Language language) const;

    // Writes every "<component>.<Caption|Hint>" entry into the form's
    // components in the given language (called on every language change).
    void Apply(Language language);
    void Apply() { Apply(dispatcher_.ActiveLanguage()); }

    QObject* AsObject() override { return this; }

private:
    LangDispatcher& dispatcher_;
    int handle_ = 0;
    QWidget* root_;
    QHash<QString, std::array<QString, 3>> texts_;
    std::vector<QString> order_;
};

} // namespace ne::ui
