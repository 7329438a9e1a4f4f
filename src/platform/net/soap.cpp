/*
 * Builds a SOAP 1.1 request from a tree of described values, posts it over HTTPS and turns the
 * reply into another such tree. A Type lists its members, and an Object holds one slot per member
 * at the same index, so names are resolved through IndexOf. Call drives the exchange: Envelope
 * walks the request with Writer, HttpRequest sends the bytes, ReadAnswer checks for a fault and
 * fills the result through Read. Misuse of a type description by the program raises
 * std::logic_error, while refusals and unusable replies raise ENetError.
 */
#include "platform/net/soap.h"

#include "platform/net/net_error.h"
#include "platform/net/xml_nodes.h"

#include <QDateTime>

#include <pugixml.hpp>

#include <cstring>
#include <stdexcept>

namespace ne::net::soap {
namespace {

const char* const kEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
const char* const kInstanceNs = "http://www.w3.org/2001/XMLSchema-instance";

// Returns the exception instead of throwing it, so the throw stays visible at the caller. The text
// names type and member, never the value.
std::logic_error Mistake(const Type& type, const QByteArray& member, const char* what)
{
    return std::logic_error(("SOAP " + type.name + "." + member + ": " + what).toStdString());
}

// A QVariant that already holds a string goes out as it is, in every kind, so a caller can fix the
// exact spelling of a number or date itself.
QByteArray Formatted(const Member& member, const QVariant& value)
{
    switch (member.kind) {
    case Kind::Integer:
        return value.typeId() == QMetaType::QString ? value.toString().toUtf8() : QByteArray::number(value.toLongLong());
    case Kind::Decimal:
        // With decimals = 2 the value 2.5 becomes "2.50". A negative count means no fixed scale:
        // 17 significant digits are enough to read back the same double.
        if (value.typeId() == QMetaType::QString)
            return value.toString().toUtf8();
        // QByteArray::number never follows the locale: the point is fixed.
        return member.decimals < 0 ? QByteArray::number(value.toDouble(), 'g', 17)
                                   : QByteArray::number(value.toDouble(), 'f', member.decimals);
    case Kind::Boolean:
        if (value.typeId() == QMetaType::QString)
            return value.toString().toUtf8();
        return value.toBool() ? "true" : "false";
    case Kind::DateTime:
        // Neither milliseconds nor a zone offset is written; the clock time of the QDateTime goes
        // out as it stands. A bare QDate gets midnight.
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8();
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("yyyy-MM-ddT00:00:00")).toUtf8();
        return value.toString().toUtf8();
    case Kind::Text:
    case Kind::Object:
        break;
    }
    return value.toString().toUtf8();
}

// Text that is no number gives 0 rather than an error, and a boolean other than "true" or "1" is
// false. Dates stay text, which Formatted would write back unchanged.
QVariant Parsed(const Member& member, const QString& text)
{
    switch (member.kind) {
    case Kind::Integer:
        return text.toLongLong();
    case Kind::Decimal:
        return text.toDouble();
    case Kind::Boolean:
        return text == u"true" || text == u"1";
    case Kind::DateTime:
    case Kind::Text:
    case Kind::Object:
        break;
    }
    return text;
}

// An element in namespace `ns`; the default namespace is declared again only
// where it changes.
pugi::xml_node Element(pugi::xml_node parent, const QByteArray& name, const QByteArray& ns, const QByteArray& current)
{
    pugi::xml_node node = parent.append_child(name.constData());
    if (ns != current)
        node.append_attribute("xmlns") = ns.constData();
    return node;
}

// Keeps only a reference to the masked list, so a Writer must not outlive it; Envelope uses it
// within a single expression.
class Writer {
public:
    explicit Writer(const QList<QByteArray>& masked) : masked_(masked) {}

    // `current` is the default namespace in force at `node`. It must be passed down correctly,
    // because Element leaves out xmlns when the two are equal and the child would otherwise land
    // in the wrong namespace.
    void Members(pugi::xml_node node, const Object& object, const QByteArray& current) const
    {
        const Type& type = object.type();
        for (const Member& m : type.members) {
            // An unspecified member leaves no element at all, which differs from a nil one and
            // from one with empty text.
            if (!object.Specified(m.name))
                continue;
            const QByteArray& ns = m.ns.isEmpty() ? type.ns : m.ns;
            pugi::xml_node el = Element(node, m.name, ns, current);
            // The xsi prefix is bound once, on the root element that Envelope writes.
            if (object.IsNil(m.name)) {
                el.append_attribute("xsi:nil") = "true";
                continue;
            }
            if (m.list) {
                const QByteArray& item = m.itemName.isEmpty() ? m.name : m.itemName;
                // Without an item name the list has no wrapper: the items repeat under the
                // member's own name directly in `node`, so the element just made is taken out
                // again. An empty list then writes nothing, while a wrapped one leaves its empty
                // wrapper.
                if (m.itemName.isEmpty())
                    node.remove_child(el);
                pugi::xml_node holder = m.itemName.isEmpty() ? node : el;
                // The namespace in force where the items go. If the wrapper is in A and the item
                // type in B, each item declares xmlns B; if both are A, none does.
                const QByteArray& inHolder = m.itemName.isEmpty() ? current : ns;
                // A list's items are in their own type's namespace.
                const QByteArray& itemNs = m.itemName.isEmpty() || !m.type ? ns : m.type->ns;
                if (m.kind == Kind::Object) {
                    for (const Object& o : object.Items(m.name)) {
                        pugi::xml_node it = Element(holder, item, itemNs, inHolder);
                        Members(it, o, itemNs);
                    }
                } else {
                    for (const QVariant& v : object.Values(m.name))
                        Element(holder, item, itemNs, inHolder).text().set(Text(m, v).constData());
                }
            } else if (m.kind == Kind::Object) {
                // ChildOf cannot be null here: a plain object member becomes specified only
                // through Child, which creates the object, or SetNil, handled above.
                Members(el, *object.ChildOf(m.name), ns);
            } else {
                el.text().set(Text(m, object.Value(m.name)).constData());
            }
        }
    }

private:
    // A masked member keeps its element but loses its text, so the captured envelope still shows
    // the structure. Names match at any depth of the tree.
    QByteArray Text(const Member& m, const QVariant& v) const
    {
        return masked_.contains(m.name) ? QByteArray() : Formatted(m, v);
    }
    const QList<QByteArray>& masked_;
};

// The prefix is ignored, since a server may bind the instance namespace to another one than xsi:
// "i:nil" and "nil" both count.
bool NilAttribute(const pugi::xml_node& node)
{
    for (pugi::xml_attribute a : node.attributes()) {
        const char* colon = std::strchr(a.name(), ':');
        if (std::strcmp(colon ? colon + 1 : a.name(), "nil") == 0)
            return std::strcmp(a.value(), "true") == 0 || std::strcmp(a.value(), "1") == 0;
    }
    return false;
}

// Fills `object` by walking the elements rather than the type, so their order does not matter and
// members absent from the reply stay unspecified. Recursion follows the nested objects.
void Read(const pugi::xml_node& node, Object& object)
{
    const Type& type = object.type();
    for (pugi::xml_node el : node.children()) {
        if (el.type() != pugi::node_element)
            continue;
        const int index = type.IndexOf(QByteArray(xml::LocalName(el)));
        // Elements the type does not describe are skipped, so a service may add some without
        // breaking the reading.
        if (index < 0)
            continue;
        const Member& m = type.members[size_t(index)];
        // A nil list or object is left unspecified, so ChildOf gives null and Items an empty list.
        // In a list without wrapper, a nil element adds no item.
        if (NilAttribute(el)) {
            if (!m.list && m.kind != Kind::Object)
                object.SetNil(m.name);
            continue;
        }
        // The reference from Append is used up by Read before the next Append, which may move the
        // list's objects in memory.
        const auto item = [&](const pugi::xml_node& it) {
            if (m.kind == Kind::Object)
                Read(it, object.Append(m.name));
            else
                object.AppendValue(m.name, Parsed(m, QString::fromUtf8(it.child_value())));
        };
        // Without a wrapper each repeated element is itself one item, so the list grows by one per
        // pass of the outer loop.
        if (m.list && m.itemName.isEmpty()) {
            item(el);
        } else if (m.list) {
            for (pugi::xml_node it : el.children())
                if (it.type() == pugi::node_element && xml::Named(it, m.itemName.constData()))
                    item(it);
        } else if (m.kind == Kind::Object) {
            Read(el, object.Child(m.name));
        } else {
            // An empty element still counts as specified: it reads as 0, false or empty text,
            // depending on the kind.
            object.Set(m.name, Parsed(m, QString::fromUtf8(el.child_value())));
        }
    }
}

// pugixml may hand over the document in several pieces, so each call appends.
struct ByteWriter : pugi::xml_writer {
    QByteArray out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
};

QString Service(const QString& service)
{
    return service.isEmpty() ? QStringLiteral("SOAP") : service;
}

} // namespace

int Type::IndexOf(const QByteArray& member) const
{
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i].name == member)
            return int(i);
    return -1;
}

// The type is kept by pointer and must outlive the object, with its member list unchanged. Slots
// start empty and children are made on demand, so a type may contain itself.
Object::Object(const Type* type) : type_(type), slots_(type->members.size()) {}

Object::Slot& Object::At(const QByteArray& member)
{
    const int index = type_->IndexOf(member);
    if (index < 0)
        throw Mistake(*type_, member, "unknown member");
    return slots_[size_t(index)];
}

const Object::Slot& Object::At(const QByteArray& member) const
{
    // The cast is harmless to the object: the other overload only looks up the slot and changes
    // nothing.
    return const_cast<Object*>(this)->At(member);
}

Object& Object::Set(const QByteArray& member, const QVariant& value)
{
    Slot& slot = At(member);
    const Member& m = type_->members[size_t(type_->IndexOf(member))];
    if (m.kind == Kind::Object || m.list)
        throw Mistake(*type_, member, "not a plain member");
    slot.specified = true;
    slot.nil = false;
    slot.value = value;
    return *this;
}

// Drops a value set before; a later Set or Child lifts the nil again.
Object& Object::SetNil(const QByteArray& member)
{
    Slot& slot = At(member);
    if (!type_->members[size_t(type_->IndexOf(member))].nillable)
        throw Mistake(*type_, member, "not nillable");
    slot.specified = true;
    slot.nil = true;
    slot.value.clear();
    return *this;
}

// Creates the object on the first call and returns the same one afterwards, so repeated calls fill
// one child.
Object& Object::Child(const QByteArray& member)
{
    Slot& slot = At(member);
    const Member& m = type_->members[size_t(type_->IndexOf(member))];
    if (m.kind != Kind::Object || m.list)
        throw Mistake(*type_, member, "not an object member");
    slot.specified = true;
    slot.nil = false;
    if (slot.objects.empty())
        slot.objects.emplace_back(m.type);
    return slot.objects.front();
}

// The returned reference holds only until the next Append to the same list, since the vector may
// reallocate; finish one item before adding another.
Object& Object::Append(const QByteArray& member)
{
    Slot& slot = At(member);
    const Member& m = type_->members[size_t(type_->IndexOf(member))];
    if (m.kind != Kind::Object || !m.list)
        throw Mistake(*type_, member, "not a list of objects");
    slot.specified = true;
    slot.objects.emplace_back(m.type);
    return slot.objects.back();
}

Object& Object::AppendValue(const QByteArray& member, const QVariant& value)
{
    Slot& slot = At(member);
    const Member& m = type_->members[size_t(type_->IndexOf(member))];
    if (m.kind == Kind::Object || !m.list)
        throw Mistake(*type_, member, "not a list of values");
    slot.specified = true;
    slot.values.append(value);
    return *this;
}

// Marks a list as present without adding items, so that an empty wrapper is written instead of
// nothing.
Object& Object::SpecifyList(const QByteArray& member)
{
    Slot& slot = At(member);
    if (!type_->members[size_t(type_->IndexOf(member))].list)
        throw Mistake(*type_, member, "not a list");
    slot.specified = true;
    return *this;
}

bool Object::Specified(const QByteArray& member) const { return At(member).specified; }
bool Object::IsNil(const QByteArray& member) const { return At(member).nil; }
QVariant Object::Value(const QByteArray& member) const { return At(member).value; }

// Null when the child was never created or was set to nil; an unknown member still throws.
const Object* Object::ChildOf(const QByteArray& member) const
{
    const Slot& slot = At(member);
    return slot.objects.empty() || slot.nil ? nullptr : &slot.objects.front();
}

const std::vector<Object>& Object::Items(const QByteArray& member) const { return At(member).objects; }
const QVariantList& Object::Values(const QByteArray& member) const { return At(member).values; }

QByteArray Envelope(const Object& request, const QList<QByteArray>& masked)
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    pugi::xml_node env = doc.append_child("soap:Envelope");
    env.append_attribute("xmlns:soap") = kEnvelopeNs;
    env.append_attribute("xmlns:xsi") = kInstanceNs;
    pugi::xml_node body = env.append_child("soap:Body");
    const Type& type = request.type();
    // The empty current namespace makes the root declare its own, which its members then inherit.
    pugi::xml_node root = Element(body, type.name, type.ns, QByteArray());
    Writer(masked).Members(root, request, type.ns);
    ByteWriter out;
    // Raw format adds no indentation or line breaks between elements.
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.out;
}

Object ReadAnswer(const QByteArray& body, const Type& response, const QString& service)
{
    pugi::xml_document doc;
    const bool read = doc.load_buffer(body.constData(), size_t(body.size()), pugi::parse_default & ~pugi::parse_doctype);
    const pugi::xml_node soapBody = read ? xml::Path(doc, {"Envelope", "Body"}) : pugi::xml_node();
    // The fault is looked for before the expected element, so one that arrives with status 200 is
    // also raised as an error. The two-argument arg() fills both places at once, so a "%1" inside
    // the server's text is left alone.
    if (const pugi::xml_node fault = xml::Child(soapBody, "Fault"))
        throw ENetError(ENetError::Kind::Answer, QStringLiteral("O serviço %1 recusou a operação: %2")
                                                     .arg(Service(service), xml::Text(xml::Child(fault, "faultstring"))));
    const pugi::xml_node answer = xml::Child(soapBody, response.name.constData());
    if (!answer)
        throw ENetError(ENetError::Kind::Answer,
                        QStringLiteral("O serviço %1 deu uma resposta que não é a esperada.").arg(Service(service)));
    // The result points to `response`, which must therefore outlive it.
    Object result(&response);
    Read(answer, result);
    return result;
}

Object Call(const CallOptions& options, const Operation& operation, const Object& request)
{
    // Checked before the envelope is built or captured, so nothing leaves for a plain HTTP
    // address. The message shows only the host, not the whole URL.
    if (options.url.scheme() != u"https" || options.url.host().isEmpty())
        throw ENetError(ENetError::Kind::Connection,
                        QStringLiteral("O endereço do serviço %1 precisa usar HTTPS (%2).")
                            .arg(Service(options.service), options.url.host().isEmpty() ? QStringLiteral("vazio")
                                                                                         : options.url.host()));
    const QByteArray envelope = Envelope(request);
    // Runs before the request is sent, so a call that fails on the way has been captured too.
    // Masking builds a second envelope; the one sent keeps its real values.
    if (options.capture)
        options.capture(options.masked.isEmpty() ? envelope : Envelope(request, options.masked));
    HttpRequestOptions http;
    http.method = "POST";
    http.url = options.url;
    // SOAP 1.1 wants the action as a quoted string, hence the added quotes.
    http.headers = {{"Content-Type", "text/xml; charset=utf-8"},
                    {"SOAPAction", '"' + operation.soapAction + '"'}};
    http.headers += options.headers;
    http.body = envelope;
    http.hasBody = true;
    http.connectTimeoutMs = options.connectTimeoutMs;
    http.totalTimeoutMs = options.totalTimeoutMs;
    http.caBundle = options.caBundle;
    const HttpResponse answer = HttpRequest(http);
    // Comes before the status check, so error replies are reported as well.
    if (options.answered)
        options.answered(answer.status, answer.body);
    if (answer.status < 200 || answer.status > 299) {
        // A fault comes with 500: its text says more than the status.
        pugi::xml_document doc;
        // ReadAnswer is called here for its exception: with a Fault present it throws the server's
        // text. Without one, the status itself becomes the error.
        if (doc.load_buffer(answer.body.constData(), size_t(answer.body.size()),
                            pugi::parse_default & ~pugi::parse_doctype) &&
            xml::Child(xml::Path(doc, {"Envelope", "Body"}), "Fault"))
            return ReadAnswer(answer.body, *operation.response, options.service);
        throw ENetError(ENetError::Kind::Http,
                        QStringLiteral("O serviço %1 respondeu HTTP %2.").arg(Service(options.service)).arg(answer.status));
    }
    return ReadAnswer(answer.body, *operation.response, options.service);
}

} // namespace ne::net::soap
