#pragma once
// SOAP 1.1 document/literal calls of the outside logistics services. A
// service's contract is data: each XML type lists its members in the order
// the service expects them, with their kind, namespace, whether they may be
// nil and, for lists, the name of the items. An Object holds the values of
// one type; setting a member raises its "specified" flag and only flagged
// members are written, so the service never sees a default it was not sent.
// An object owns its object members and list items.
//
// A call posts one envelope over verified HTTPS (the server checked against
// the system's or a configured authority), with the SOAP action quoted and
// two time limits; a SOAP fault, an HTTP error and a body that is not SOAP
// are errors (ENetError), never an empty answer.
#include "platform/net/http_request.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <vector>

namespace ne::net::soap {

enum class Kind {
    Text,
    Integer,
    Decimal,   // written with "." whatever the process's locale
    Boolean,   // "true" / "false"
    DateTime,  // a QDateTime as yyyy-MM-ddTHH:mm:ss; a text goes as given
    Object,    // an element of `type`
};

struct Type;

struct Member {
    QByteArray name;
    Kind kind = Kind::Text;
    const Type* type = nullptr;  // for Kind::Object
    bool nillable = false;
    // A list: the element `name` wraps one element `itemName` per item.
    bool list = false;
    QByteArray itemName;
    // Decimal: digits after the point; -1 writes the value as it is.
    int decimals = -1;
    // The element's namespace when it is not the type's own (a member a
    // derived type takes from its base); empty: the type's.
    QByteArray ns;
};

struct Type {
    QByteArray name;  // element name of a request or answer; the type name otherwise
    QByteArray ns;    // namespace of the type's member elements
    std::vector<Member> members;
    // The index of the member `name`; -1 when the type has none of that name.
    int IndexOf(const QByteArray& name) const;
};

class Object {
public:
    explicit Object(const Type* type);

    const Type& type() const { return *type_; }

    // Stores a plain value and raises the member's flag. An unknown member
    // or an object member is a programming error (std::logic_error).
    Object& Set(const QByteArray& member, const QVariant& value);
    // A nil value, written as xsi:nil; only for nillable members.
    Object& SetNil(const QByteArray& member);
    // The object member, created (and flagged) on first use.
    Object& Child(const QByteArray& member);
    // A new item of a list of objects / a value of a list of plain values.
    Object& Append(const QByteArray& member);
    Object& AppendValue(const QByteArray& member, const QVariant& value);
    // Flags a list member without adding an item: it is written as an
    // empty element.
    Object& SpecifyList(const QByteArray& member);

    bool Specified(const QByteArray& member) const;
    bool IsNil(const QByteArray& member) const;
    // Invalid when not specified.
    QVariant Value(const QByteArray& member) const;
    QString Text(const QByteArray& member) const { return Value(member).toString(); }
    // Null when not specified.
    const Object* ChildOf(const QByteArray& member) const;
    const std::vector<Object>& Items(const QByteArray& member) const;
    const QVariantList& Values(const QByteArray& member) const;

private:
    friend struct Access;
    struct Slot {
        bool specified = false;
        bool nil = false;
        QVariant value;
        std::vector<Object> objects;  // the child (one) or the list items
        QVariantList values;          // a list of plain values
    };
    Slot& At(const QByteArray& member);
    const Slot& At(const QByteArray& member) const;
    const Type* type_;
    std::vector<Slot> slots_;
};

struct Operation {
    QByteArray name;        // for messages
    QByteArray soapAction;  // sent quoted; may be empty ("")
    const Type* request = nullptr;
    const Type* response = nullptr;
};

struct CallOptions {
    QUrl url;  // https:// only
    QString service;  // the name the user knows the service by, for messages
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 30000;
    QString caBundle;  // empty: the system's authorities
    HeaderList headers;  // besides Content-Type and SOAPAction
    // Sees each request before it leaves, with the text of every member
    // named in `masked` emptied (tokens and passwords never reach it).
    std::function<void(const QByteArray& envelope)> capture;
    QList<QByteArray> masked;
    // Sees the answer's body as it came, whatever it is.
    std::function<void(int status, const QByteArray& body)> answered;
};

// The envelope of `request`; the members named in `masked` (at any depth)
// are written empty.
QByteArray Envelope(const Object& request, const QList<QByteArray>& masked = {});

// Reads the answer element of `response` from a SOAP envelope. Throws
// ENetError: Answer for a fault (with its faultstring) or a body that is not
// a SOAP answer of that element.
Object ReadAnswer(const QByteArray& body, const Type& response, const QString& service);

// Posts `request` and reads the answer. Throws ENetError for a plain-HTTP
// address (before anything is sent), a failed connection or TLS check, a
// time limit passed, a fault, an HTTP error or a body that is not SOAP.
Object Call(const CallOptions& options, const Operation& operation, const Object& request);

} // namespace ne::net::soap
