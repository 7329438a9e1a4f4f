#pragma once
// The access keys of the demo's electronic documents. The demo dates its
// documents by the server's clock ("issued last week"), and an NF-e or CT-e
// key carries its issue month, so each key is made when the demo is loaded:
// state, year and month of issue, issuer's CNPJ, model, series, number,
// emission type 1, a numeric code (never the number) and the modulo-11 digit.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <vector>

namespace ne::data {
class Database;
}

namespace ne::server {

QString ChaveAcessoDemo(int codigoUF, const QDate& emissao, const QString& cnpjEmitente, int modelo, int serie,
                        qint64 numero, int tipoEmissao = 1);
// The numeric code of a demo key: fixed per number, never equal to it.
qint64 CodigoNumericoChave(qint64 numero);
// `chave` with emission form `forma` (its 35th digit) and its check digit
// made again; a numeric code that repeats the number is replaced. Anything
// that is not a key of 44 digits comes back as it was.
QString ChaveNaFormaDeEmissao(const QString& chave, int forma);

// The demo's roads to the outside services, which scripts/run.sh starts on
// 127.0.0.1 with the host (demo_servicos/): each company's e-document
// manager at its own port, with the demo's user and password there; the
// A1 certificate the SEFAZ services are reached with, in `pastaServicos`
// (made there by the demo services on their first start); and the inbox's
// documents with their XML: the NF-e of Embalagens Sul (46001 with a
// discount, IPI, an ICMS base reduction and two instalments; 46002 plain)
// and the carrier's CT-e 8846 of the freight of 46002. The stand-in's own
// demo leaves them out: its tests begin from companies without them. The
// multi CT-e row's CT-e 8845, unsigned in the stand-in's demo, is signed.
void LigaDemoAosServicos(ne::data::Database& db, const QString& pastaServicos);
// The port of company `empresa`'s demo manager on 127.0.0.1.
inline QString PortaManagerDemo(int empresa)
{
    return QString::number(18090 + empresa);
}
// The demo's SEFAZ on 127.0.0.1.
inline constexpr quint16 kPortaSefazDemo = 18443;
// The password of the demo services' certificate (the tests' TestPki set),
// a demo value that protects nothing.
inline const QString kSenhaCertificadoDemo = QStringLiteral("senha-do-teste-A1");

// A demo NF-e the demo calls authorised: its key (issuer, number, series and
// emission type are the key's), one item of the note's whole value, taxed
// with ICMS 12 %, and SEFAZ's protocol. The recipient carries the name
// homologation requires.
struct NFeSimplesDemo {
    QString chave;
    QDateTime emissao;
    QDateTime autorizacao;
    QString protocolo;
    qint64 valorCentavos = 0;
    QString nomeEmitente;
    QString ieEmitente;
    QString ufEmitente;
    QString municipioEmitente = QStringLiteral("4204202");
    QString nomeMunicipioEmitente = QStringLiteral("CHAPECO");
    QString documentoDest;  // CNPJ (14 digits) or CPF (11)
    QString naturezaOperacao = QStringLiteral("VENDA DE PRODUCAO DO ESTABELECIMENTO");
    QString produto = QStringLiteral("CARNE BOVINA RESFRIADA");
    QString cfop = QStringLiteral("5101");
    int tipoOperacao = 1;  // tpNF: 0 an entry (a customer's return), 1 an exit
};
// Its processed XML (nfeProc), signed by the issuer's demo signer and the
// protocol by SEFAZ's, both in `pasta`; unsigned where they are missing.
QString NFeProcessadaDemo(const NFeSimplesDemo& nota, const QString& pasta);

// The NF-e addressed to a company from which the demo entered an invoice
// whose DF-e the manager shows (2890), as the company's manager holds them:
// made from the invoice, signed in `pasta`; the company's received XML does
// not hold them.
struct DFeImportadoDemo {
    int empresa = 0;
    QString chave;
    QString numero;
    QString serie;
    QString protocolo;
    QString xml;
};
std::vector<DFeImportadoDemo> DFeImportadosDemo(ne::data::Database& db, const QString& pasta);

// The modulo-11 digit of the first 43 digits of a key, weights 2 to 9 from
// the right, 0 for remainders 0 and 1.
int DigitoChaveAcesso(QStringView primeiros43);

} // namespace ne::server
