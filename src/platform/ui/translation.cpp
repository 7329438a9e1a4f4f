#include "platform/ui/translation.h"

#include "platform/ui/form.h"

#include <algorithm>

namespace ne::ui {

Language LanguageFromCode(int code)
{
    switch (code) {
    case 2: return Language::Spanish;
    case 3: return Language::English;
    default: return Language::Portuguese;
    }
}

LangDispatcher& LangDispatcher::Main()
{
    static LangDispatcher dispatcher;
    return dispatcher;
}

void LangDispatcher::SetActiveLanguage(Language language)
{
    language_ = language;
    // A copy: a subscriber may unsubscribe while we notify.
    const auto subscribers = subscribers_;
    for (const auto& [handle, notify] : subscribers) notify(language);
}

int LangDispatcher::Subscribe(std::function<void(Language)> onChange)
{
    const int handle = next_handle_++;
    subscribers_.emplace_back(handle, std::move(onChange));
    return handle;
}

void LangDispatcher::Unsubscribe(int handle)
{
    std::erase_if(subscribers_, [handle](const auto& s) { return s.first == handle; });
}

TranslationTable::TranslationTable(QWidget* owner, const QString& name, LangDispatcher& dispatcher)
    : QObject(owner), Component(ControlKind::Unknown), dispatcher_(dispatcher), root_(owner)
{
    InitComponent(owner, name);
    if (Form* form = ParentForm(owner)) root_ = form;
    handle_ = dispatcher_.Subscribe([this](Language language) { Apply(language); });
}

TranslationTable::~TranslationTable()
{
    dispatcher_.Unsubscribe(handle_);
}

TranslationTable& TranslationTable::Add(const QString& key, const QString& pt, const QString& es, const QString& en)
{
    if (!texts_.contains(key)) order_.push_back(key);
    texts_.insert(key, {pt, es, en});
    return *this;
}

QString TranslationTable::Text(const QString& key, Language language) const
{
    const auto it = texts_.find(key);
    if (it == texts_.end()) return {};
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
        if (!target) continue;
        const QString text = Text(key, language);
        if (property == QLatin1String("Caption")) target->SetCaption(text);
        else if (property == QLatin1String("Hint")) target->SetHint(text);
    }
}

} // namespace ne::ui
