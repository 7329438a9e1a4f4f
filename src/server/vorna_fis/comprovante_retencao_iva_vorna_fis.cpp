// What the IVA retention receipts of suppliers abroad read: the receipt with
// its supplier, currency and titles, the company's retention parameters, the
// titles a receipt covers (VORNA_FIS.PKG_COMPROVANTE_RETENCAO_IVA.
// RETORNA_TITULOS_COMPROVANTE) and an amount in Spanish words
// (VORNA.EXTENSO_ESPANHOL), as such receipts are written. Demo: receipt
// 9000830 of a Uruguayan supplier over two of its titles.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/server_registry.h"
#include "platform/data/types.h"
#include "platform/util/decimal.h"

#include <array>

namespace ne::server {
namespace {

// 1 to 999; `antesDeMil`: the form that stands before "mil" or "millones"
// ("un", "veintiún").
QString GrupoEspanhol(int n, bool antesDeMil)
{
    // The index is the number itself, so the order of the entries must not change. Spanish writes
    // the numbers up to 29 as one word, which is why the table runs that far instead of stopping
    // at 20. Entry 0 is a filler: zero never reaches the lookup.
    static const std::array<const char*, 30> ate29 = {
        "",          "uno",        "dos",        "tres",       "cuatro",       "cinco",      "seis",
        "siete",     "ocho",       "nueve",      "diez",       "once",         "doce",       "trece",
        "catorce",   "quince",     "dieciséis",  "diecisiete", "dieciocho",    "diecinueve", "veinte",
        "veintiuno", "veintidós",  "veintitrés", "veinticuatro", "veinticinco", "veintiséis", "veintisiete",
        "veintiocho", "veintinueve"};
    // Indexed by the tens digit. The first three entries stay empty because remainders below 30
    // are taken whole from `ate29`.
    static const std::array<const char*, 10> dezenas = {"",        "",        "",         "treinta", "cuarenta",
                                                        "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
    // Indexed by the hundreds digit. "ciento" serves 101 to 199, as in 105, "ciento cinco"; an
    // exact 100 is answered before this table is used.
    static const std::array<const char*, 10> centenas = {"",             "ciento",     "doscientos", "trescientos",
                                                         "cuatrocientos", "quinientos", "seiscientos", "setecientos",
                                                         "ochocientos",  "novecientos"};
    // An exact 100 is "cien", both alone and before a multiplier: 100000 becomes "cien mil".
    // Without this exit it would come out as "ciento".
    if (n == 100)
        return QStringLiteral("cien");
    // Looks up a number from 1 to 29 and applies the shortened form where "mil" or "millones"
    // follows. It also serves the units after a ten, so 31 before "mil" gives "treinta y un".
    const auto unidade = [antesDeMil](int u) {
        if (antesDeMil && u == 1)
            return QStringLiteral("un");
        // 21 is a single table entry, so the case for 1 above does not reach it; 31, 41 and so on
        // do pass through that case with their last digit.
        if (antesDeMil && u == 21)
            return QStringLiteral("veintiún");
        return QString::fromUtf8(ate29[size_t(u)]);
    };
    QStringList partes;
    if (n >= 100)
        partes << QString::fromUtf8(centenas[size_t(n / 100)]);
    const int resto = n % 100;
    // From 30 on, ten and unit are joined with "y", and the unit is dropped when it is zero. For
    // 256 the parts are "doscientos" and "cincuenta y seis"; for 200 the remainder is 0 and
    // neither branch adds a part.
    if (resto >= 30)
        partes << QString::fromUtf8(dezenas[size_t(resto / 10)]) +
                      (resto % 10 ? QStringLiteral(" y ") + unidade(resto % 10) : QString());
    else if (resto > 0)
        partes << unidade(resto);
    return partes.join(u' ');
}

// Splits the number into millions, thousands and the last three digits, words each group and joins
// the non-empty ones with spaces. It expects n >= 0, which its caller ensures by taking the
// absolute value. `antesDeMil` is set by the recursive call, where "millones" follows the result.
QString InteiroEspanhol(long long n, bool antesDeMil = false)
{
    // Zero would leave every group empty and return no words. This case gives 0.50 its "cero con
    // 50/100".
    if (n == 0)
        return QStringLiteral("cero");
    // 2345678 splits into 2, 345 and 678. The millions stay a long long because they are not
    // limited to three digits; the two other groups are below 1000 and fit GrupoEspanhol's range.
    const long long milhoes = n / 1000000;
    const int milhares = int((n / 1000) % 1000);
    const int unidades = int(n % 1000);
    QStringList partes;
    // One million is singular and fixed. Larger counts recurse, so 2000 millions read "dos mil
    // millones", and passing true makes 21 millions "veintiún millones" rather than "veintiuno".
    if (milhoes == 1)
        partes << QStringLiteral("un millón");
    else if (milhoes > 1)
        partes << InteiroEspanhol(milhoes, true) + QStringLiteral(" millones");
    // A single thousand is just "mil", with no "un" before it: 1234 gives "mil doscientos treinta
    // y cuatro".
    if (milhares == 1)
        partes << QStringLiteral("mil");
    else if (milhares > 1)
        partes << GrupoEspanhol(milhares, true) + QStringLiteral(" mil");
    // The flag matters only for this last group, since it alone can stand directly before a
    // following "millones". With the default false, 1 stays "uno".
    if (unidades)
        partes << GrupoEspanhol(unidades, antesDeMil);
    return partes.join(u' ');
}

// VORNA.EXTENSO_ESPANHOL(amount): "mil doscientos treinta y cuatro con
// 56/100", the cents as a fraction the way the receipts print them.
QString ExtensoEspanhol(const Decimal& valor)
{
    // The amount is rounded to whole cents before it is split, so a carry reaches the integer
    // part: 9.996 becomes 1000 cents and reads "diez con 00/100". The sign is dropped, so a
    // negative amount reads like its positive one.
    const long long totalCentavos = (valor.Abs() * Decimal(100)).Round(0).TruncToInt();
    // The cents are padded to two digits, so 5 cents print as "05/100". The demo receipt's 1234.32
    // is 123432 cents, which gives "mil doscientos treinta y cuatro con 32/100".
    return InteiroEspanhol(totalCentavos / 100) + QStringLiteral(" con %1/100").arg(totalCentavos % 100, 2, 10, QChar(u'0'));
}

// Adds both functions to the server registry under their fully qualified names. SQL or code that
// calls them depends on those names, the argument order and the string result type, so these must
// change together with the callers.
const PackageRegistrar kComprovanteRetencaoIva([](ne::data::ServerRegistry& registry) {
    registry.AddFunction(
        QStringLiteral("VORNA.EXTENSO_ESPANHOL"),
        [](ne::data::ServerCall& call) -> QVariant {
            // A null amount gives a null result, so no words are produced for an amount that is
            // not there.
            if (call.Arg(0).isNull())
                return {};
            return ExtensoEspanhol(ne::data::DecimalOfValue(call.Arg(0)));
        },
        ne::data::ftString, {{QStringLiteral("P_VALOR"), ne::data::ftBCD, ne::data::ptInput}});
    // The numbers of the titles a receipt covers, by due date, comma separated.
    registry.AddFunction(
        QStringLiteral("VORNA_FIS.PKG_COMPROVANTE_RETENCAO_IVA.RETORNA_TITULOS_COMPROVANTE"),
        [](ne::data::ServerCall& call) -> QVariant {
            // The receipt's id is bound as a parameter rather than written into the SQL. It
            // travels as a float, which holds the ten-digit ids of these tables exactly.
            ne::data::Params p;
            p.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(call.ArgFloat(0));
            QStringList titulos;
            // The join is an inner one, so a link whose title does not exist adds nothing to the
            // list. The title number breaks ties between equal due dates, which keeps the order
            // the same on every call.
            for (const std::vector<QVariant>& linha : call.Db().SelectRows(
                     QStringLiteral("SELECT T.NUMERO_TITULO FROM VORNA_FIS.TITULO_COMPROVANTE_RETENCAO_IVA R "
                                    "JOIN VORNA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = R.SEQUENCIAL_TITULO_PAGAR "
                                    "WHERE R.ID_RELACIONAMENTO_RETENCAO_IVA = :ID "
                                    "ORDER BY T.DATA_VENCIMENTO, T.NUMERO_TITULO"),
                     p))
                titulos << linha[0].toString();
            // Receipt 9000830 gives "FE-1187/1, FE-1187/2" although its links are listed the other
            // way round, because the first title falls due 30 days from now and the second 60. A
            // receipt with no titles gives an empty string.
            return titulos.join(QStringLiteral(", "));
        },
        ne::data::ftString,
        {{QStringLiteral("P_ID_RELACIONAMENTO_RETENCAO_IVA"), ne::data::ftFloat, ne::data::ptInput}});
});

// The link table's key is the pair of receipt and title, so a title appears once at most in a
// receipt. The demo figures agree with each other: two titles of 2057.20 make the base of 4114.40,
// and 30 percent of that is the 1234.32 retained. Currency 2 is the dollar row of
// VORNA_FIN.INDICE. The supplier and the titles go into tables of VORNA_MAT and VORNA_FIN that
// this registrar does not create, so those must exist before its rows are inserted.
const SchemaRegistrar kComprovanteRetencaoIvaVornaFis({
    QStringLiteral("VORNA_FIS"),
    991,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.COMPROVANTE_RETENCAO_IVA (
            ID_RELACIONAMENTO_RETENCAO_IVA NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4),
            CODIGO_FORNECEDOR NUMBER(8),
            CODIGO_INDICE NUMBER(4),
            NUMERO_COMPROVANTE VARCHAR2(20),
            DATA_EMISSAO DATE,
            VALOR_BASE NUMBER(15,2),
            PERCENTUAL_RETENCAO NUMBER(7,4),
            VALOR_RETENCAO NUMBER(15,2),
            PRIMARY KEY (ID_RELACIONAMENTO_RETENCAO_IVA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.TITULO_COMPROVANTE_RETENCAO_IVA (
            ID_RELACIONAMENTO_RETENCAO_IVA NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_PAGAR NUMBER(10) NOT NULL,
            PRIMARY KEY (ID_RELACIONAMENTO_RETENCAO_IVA, SEQUENCIAL_TITULO_PAGAR)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.PARAMETRO_RETENCAO_IVA (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            NUMERO_AGENTE_RETENCAO VARCHAR2(20),
            PERCENTUAL_RETENCAO NUMBER(7,4),
            TEXTO_COMPROVANTE VARCHAR2(400),
            PRIMARY KEY (CODIGO_EMPRESA)))"),
    },
    {},
    {
        QStringLiteral("INSERT INTO VORNA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, UF) "
                       "VALUES (9000830, 'FRIGORIFICO DEL ESTE S.A.', 'EX')"),
        QStringLiteral("INSERT INTO VORNA_FIS.PARAMETRO_RETENCAO_IVA (CODIGO_EMPRESA, NUMERO_AGENTE_RETENCAO, "
                       "PERCENTUAL_RETENCAO, TEXTO_COMPROVANTE) VALUES (1, '214455660017', 30, "
                       "'Comprobante de retención de IVA emitido por el agente de retención.')"),
        QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, "
                       "VALOR_TITULO, DATA_VENCIMENTO) VALUES (9000831, 1, 'FE-1187/1', 2057.20, TRUNC(SYSDATE) + 30)"),
        QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, "
                       "VALOR_TITULO, DATA_VENCIMENTO) VALUES (9000832, 1, 'FE-1187/2', 2057.20, TRUNC(SYSDATE) + 60)"),
        QStringLiteral("INSERT INTO VORNA_FIS.COMPROVANTE_RETENCAO_IVA (ID_RELACIONAMENTO_RETENCAO_IVA, CODIGO_EMPRESA, "
                       "CODIGO_FORNECEDOR, CODIGO_INDICE, NUMERO_COMPROVANTE, DATA_EMISSAO, VALOR_BASE, "
                       "PERCENTUAL_RETENCAO, VALOR_RETENCAO) VALUES (9000830, 1, 9000830, 2, '0001-00000830', "
                       "TRUNC(SYSDATE), 4114.40, 30, 1234.32)"),
        QStringLiteral("INSERT INTO VORNA_FIS.TITULO_COMPROVANTE_RETENCAO_IVA (ID_RELACIONAMENTO_RETENCAO_IVA, "
                       "SEQUENCIAL_TITULO_PAGAR) VALUES (9000830, 9000832)"),
        QStringLiteral("INSERT INTO VORNA_FIS.TITULO_COMPROVANTE_RETENCAO_IVA (ID_RELACIONAMENTO_RETENCAO_IVA, "
                       "SEQUENCIAL_TITULO_PAGAR) VALUES (9000830, 9000831)"),
    },
});

} // namespace
} // namespace ne::server
