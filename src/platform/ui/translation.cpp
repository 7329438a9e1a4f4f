/*
 * Switches visible texts between three languages, both Qt's own and those of the forms. Setting
 * the dispatcher's language calls each subscribed table, which looks up its texts and writes
 * captions and hints into the components under its root. Qt's texts and default locale are handled
 * apart from that, by the adopt and release pair, whose shared state remembers what to undo.
 * Changing the dispatcher's language does not adopt Qt's texts; that takes a call of its own.
 */
#include "platform/ui/translation.h"

#include "platform/ui/form.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>
#include <memory>
#include <optional>

namespace ne::ui {

Language LanguageFromCode(int code)
{
    switch (code) {
    case 2: return Language::Spanish;
    case 3: return Language::English;
    default: return Language::Portuguese;
    }
}

QLocale LanguageLocale(Language language)
{
    switch (language) {
    case Language::Spanish: return QLocale(QLocale::Spanish, QLocale::Spain);
    case Language::English: return QLocale(QLocale::English, QLocale::UnitedStates);
    case Language::Portuguese: break;
    }
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

QLocale SessionLocale()
{
    return LanguageLocale(LangDispatcher::Main().ActiveLanguage());
}

namespace {

// What AdoptQtLanguage put into the host's application.
struct QtLanguageState {
    // Owned here, because installing a translator does not hand it over to Qt.
    std::unique_ptr<QTranslator> translator;
    // Empty while nothing is adopted, which makes a further release do nothing.
    std::optional<QLocale> hostLocale; // the default before the module's
};

QtLanguageState& QtLanguage()
{
    static QtLanguageState state;
    return state;
}

} // namespace

void AdoptQtLanguage(Language language)
{
    QtLanguageState& state = QtLanguage();
    // Must come before the default locale is read below: on a second call that default would be
    // the module's own, and the host's would be lost.
    ReleaseQtLanguage();
    const QLocale locale = LanguageLocale(language);
    state.hostLocale = QLocale();
    QLocale::setDefault(locale);
    auto translator = std::make_unique<QTranslator>();
    // Without an application object or a translation file the new translator is dropped, but the
    // default locale stays changed.
    if (QCoreApplication::instance() &&
        translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        state.translator = std::move(translator);
    }
}

void ReleaseQtLanguage()
{
    QtLanguageState& state = QtLanguage();
    if (state.translator) {
        if (QCoreApplication::instance()) QCoreApplication::removeTranslator(state.translator.get());
        state.translator.reset();
    }
    if (state.hostLocale) QLocale::setDefault(*std::exchange(state.hostLocale, std::nullopt));
}

LangDispatcher& LangDispatcher::Main()
{
    static LangDispatcher dispatcher;
    return dispatcher;
}

void LangDispatcher::SetActiveLanguage(Language language)
{
    // Set before notifying, so a subscriber that asks for ActiveLanguage() sees the new one.
    language_ = language;
    // A copy: a subscriber may unsubscribe while we notify.
    const auto subscribers = subscribers_;
    for (const auto& [handle, notify] : subscribers) notify(language);
}

int LangDispatcher::Subscribe(std::function<void(Language)> onChange)
{
    // Handles count up from 1 and are not reused, so an old handle cannot remove a later
    // subscriber.
    const int handle = next_handle_++;
    subscribers_.emplace_back(handle, std::move(onChange));
    return handle;
}

void LangDispatcher::Unsubscribe(int handle)
{
    std::erase_if(subscribers_, [handle](const auto& s) { return s.first == handle; });
}

// The root is the form around the owner, or the owner itself when there is none. The dispatcher is
// kept by reference and must outlive the table. Subscribing writes nothing yet; texts reach the
// components at the next Apply.
TranslationTable::TranslationTable(QWidget* owner, const QString& name, LangDispatcher& dispatcher)
    : QObject(owner), Component(ControlKind::Unknown), dispatcher_(dispatcher), root_(owner)
{
    InitComponent(owner, name);
    if (Form* form = ParentForm(owner)) root_ = form;
    handle_ = dispatcher_.Subscribe([this](Language language) { Apply(language); });
}

TranslationTable::~TranslationTable()
{
    // The subscribed callback captures this table, so it must not outlast it.
    dispatcher_.Unsubscribe(handle_);
}

TranslationTable& TranslationTable::Add(const QString& key, const QString& pt, const QString& es, const QString& en)
{
    // A key added again gets new texts but keeps its first position, and Apply still handles it
    // once.
    if (!texts_.contains(key)) order_.push_back(key);
    texts_.insert(key, {pt, es, en});
    return *this;
}

QString TranslationTable::Text(const QString& key, Language language) const
{
    const auto it = texts_.find(key);
    if (it == texts_.end()) return {};
    // Languages count from 1 and the array from 0: Spanish, 2, reads index 1. If that text is
    // empty, index 0 gives the Portuguese one.
    const QString& chosen = (*it)[static_cast<int>(language) - 1];
    return chosen.isEmpty() ? (*it)[0] : chosen;
}

QString TranslationTable::Text(const QString& key) const
{
    return Text(key, dispatcher_.ActiveLanguage());
}

void TranslationTable::Apply(Language language)
{
    for (const QString& key : order_) {
        // Splits at the last dot: "B_Novo.Caption" gives "B_Novo" and "Caption". "IDS_0" has no
        // dot, so it is taken as a property of the root and skipped below as a message id.
        const int dot = key.lastIndexOf(QLatin1Char('.'));
        const QString component = dot < 0 ? QString() : key.left(dot);
        const QString property = dot < 0 ? key : key.mid(dot + 1);
        Component* target = nullptr;
        if (component.isEmpty() || component == root_->objectName()) {
            if (property != QLatin1String("Caption") && property != QLatin1String("Hint")) continue; // a message id
            target = ComponentOf(root_);
        } else if (auto* form = dynamic_cast<Form*>(root_)) {
            target = form->FindComponent(component);
        } else {
            target = ComponentOf(root_->findChild<QObject*>(component));
        }
        // An entry whose component is not found is passed over, and the remaining entries are
        // still applied.
        if (!target) continue;
        const QString text = Text(key, language);
        if (property == QLatin1String("Caption")) target->SetCaption(text);
        else if (property == QLatin1String("Hint")) target->SetHint(text);
    }
}

} // namespace ne::ui
