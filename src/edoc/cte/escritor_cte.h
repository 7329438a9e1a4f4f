#pragma once
// The CT-e 4.00 writer of the native engine: the CT-e's TX2 records
// ("incluirCTe" ... and its sub-records, field names in any case) become the
// CTe element in the national schema's order, with the QR code of the
// DACTE; signed on its infCte and checked against the national package
// (the CT-e and its road modal) before it may be sent.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <utility>
#include <vector>

namespace ne::net {
class ClientCertificate;
}

namespace ne::edoc::cte {

inline const QString kPacoteCTe = QStringLiteral("cte-PL_CTe_400_RTC");

// A CT-e that may not be sent: the message is the user's.
class ErroCTe : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One record of the text: its name ("CTe", "InfNFe", "ObsCont" ...) and its
// fields in order.
struct RegistroCTe {
    QString nome;
    std::vector<std::pair<QString, QString>> campos;
    // The line of each field in the text (from 1), beside `campos`; none for
    // a record not read from a text.
    std::vector<int> linhas;

    // The value of the field (name before the field id, any case); empty
    // when the record has none.
    QString Valor(const QString& tag) const;
    bool Tem(const QString& tag) const;
};

// The records of a CT-e's TX2 in order; a line outside any record, a record
// left open or closed under another name is refused (ErroCTe).
std::vector<RegistroCTe> LeRegistrosCTe(const QStringList& linhas);

struct CTeEscrito {
    QString chave;   // the 44 digits
    QString numero;  // nCT
    QByteArray xml;  // the CTe element, without an XML declaration
    // The TX2 field each leaf was written from, in the order written: its
    // element and parent, the field, its line and the value.
    struct Origem {
        QString elemento;
        QString pai;
        QString campo;
        int linha = 0;
        QString valor;
    };
    std::vector<Origem> origens;
};

// The CTe element of the text, with infCTeSupl; throws ErroCTe for a key
// that does not agree with the CT-e, a record the layout does not know or an
// ICMS code that names no group.
CTeEscrito EscreveCTe400(const QStringList& tx2);
// Signs the infCte with the company's certificate.
void AssinaCTe(CTeEscrito& cte, const net::ClientCertificate& certificado);
// Refuses a CT-e the national schema does not accept (the CT-e, then its
// road modal): "Rejeição de esquema no CT-e <número>: <elemento>: <motivo>
// (campo <field> do TX2, linha <line>)" where the refused leaf came from a
// field, then the schema's own text as the technical detail.
void ValidaCTe400(const CTeEscrito& cte);

} // namespace ne::edoc::cte
