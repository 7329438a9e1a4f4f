#pragma once
// The global routine library's fiscal and finance helpers: the ICMS of an
// incoming-invoice item with its share of the invoice's discount and
// accessory expenses, the check of an NF-e access key against the invoice the
// user typed, small tax lookups (deferral, single-phase taxation of fuels, the
// consumption-tax reform, the tax unit), finance checks (due-date release,
// CT-e permission) and the records in which the answers of SEFAZ and of the
// e-document manager travel between windows.
//
// The database routines run on the alias "Data_Base" inside whatever
// transaction the caller has open and commit nothing.
#include "platform/util/decimal.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace ne::ui {
class Edit;
}

namespace ne::core {

// What CalculaICMSItem needs of an item and its invoice. Flags are 1 = yes.
struct TDadosICMSItem {
    double Aliquota = 0;               // the item's ICMS rate
    double Reducao = 0;                // the item's base reduction %
    double BaseICMS = 0;               // the item's ICMS base as it stands
    double ValorPauta = 0;             // the item's base by list price, 0 when none
    double ModalidadeBase = 0;         // 1 = base by list price
    double ValorDescontoItem = 0;      // the item's own discount
    double PercentualDiferimento = 0;  // ICMS deferral %
    double ICMSBaseInformada = 0;      // 1 = ICMS on the base as given (CST 090 of transfers)
    double NaoConsideraDesconto = 0;   // 1 = the invoice discount share stays in the base
    double SequencialItem = 0;         // SEQUENCIAL_ITEM_ENTRADA
    double SequencialNota = 0;         // SEQUENCIAL_NOTA_ENTRADA
    double CalculaValor = 0;           // 1 = compute the ICMS value
    double AtualizaBase = 0;           // 1 = recompute a base that already holds a value
    double AjustaRateio = 0;           // 1 = the largest item takes the rounding remainder
    double TipoTributacao = 0;         // 1 = taxed
    double ValorIPIBase = 0;           // IPI that enters the ICMS base
    double ValorFrete = 0;             // the item's freight
    double DespesasNota = 0;           // the invoice's accessory expenses
    double TotalNota = 0;              // the invoice's products plus services
    double ValorMercadoria = 0;        // the item's merchandise value
    double DescontoNota = 0;           // the invoice discount to distribute
    // The company's country (CODIGO_PAIS_EMPRESA) as the caller read it once
    // for all its items; nothing: read from the configuration for this item.
    std::optional<int> CodigoPaisEmpresa;
};

// What CalculaICMSItem gives back of an item.
struct TResultadoICMSItem {
    Decimal Aliquota;
    Decimal Reducao;
    Decimal BaseICMS;
    std::optional<Decimal> ValorICMS;  // nothing when the value was not asked for
    Decimal DespesasItem;              // the item's share of the invoice's accessory expenses
    Decimal DescontoItem;              // the item's share of the invoice discount
};

// The answer about one electronic document, from the e-document manager
// server or the fiscal components.
struct TRetornoManager {
    double id_documento = 0;
    QString recibo;
    QString protocolo;
    QString chaveAcesso;
    QString digitoChaveAcesso;
    QString formaEmissao;
    QString modeloDocumento;
    QString codigoRetorno;
    QString descricaoRetorno;
    QString situacao;                  // the document's state letter (A, C, D, G, P, R ...)
    QString descricaoSituacao;
    QString eMailEnviado;
    QString destinatariosEmail;
    QString descricaoFormaEmissao;
    QString dataCancelamento;
    QString dataAutorizacao;
    QString numero_documento;
    QString serie_documento;
    QString protocoloCancelamento;
    QString xmlDestinatario;
    QString dataEncerramento;
    QString protocoloEncerramento;
    QString retorno_completo;          // the whole answer as received
    bool EPEC = false;                 // issued in EPEC contingency
    std::shared_ptr<QStringList> XML;  // the document's XML, shared by the copies of the record
};

using TArrayRetornoSefaz = std::vector<TRetornoManager>;

// SEFAZ's answer to a receipt query.
struct TRetornoRecibo {
    QString nRec;
    QString cStat;
    QString xMotivo;
    QString cUF;
    QString dhRecbto;
    TArrayRetornoSefaz protNFe;        // one per document protocol in the answer
};

// --- item taxes --------------------------------------------------------------

// The ICMS of an item: sets the item's shares of the invoice discount and
// expenses (by the weight of its merchandise in the invoice total; a zero
// total gives zero shares), recomputes the base when it is empty or asked
// for, and computes the ICMS value. `aliquota` and `reducao` become 0 for an
// untaxed item. Money is computed in exact decimals and rounded to cents with
// ties to even.
TResultadoICMSItem CalculaICMSItem(const TDadosICMSItem& dados);

// Deferral percentage edit: mode -1 with a CST reads the CST's DIFERIMENTO;
// mode 1 enables the edit (white); any other mode disables it, zeroes its
// field (a data-aware edit, whose dataset must be editing) or its text, and
// paints it with the menu colour. A CST that is not registered
// raises "Situação tributária <cst> não cadastrada.".
void HabilitaDiferimento(const QString& cst, ne::ui::Edit& edit, int modo);

// OPERACAO_ST_DIEF of the nature of operation (the value without tax when
// the tax is 0); null when none. `tiposNatureza` is SQL written by the calling
// code: a comma-separated list of quoted letters or numbers, checked.
QVariant RetornaOperacaoSTDief(const QString& tiposNatureza, const QVariant& codigoNatureza, double valorImposto);

bool TributacaoMonofasicaCST(const QString& cst);
int TributacaoMonofasicaProduto(const QString& tipo, double sequencialProduto);
QString UnidadeTributavelProduto(double sequencialProduto);
// Ad-rem ICMS and blend index of a fuel material on the entry date; 0 and 0
// when the material is no fuel of the table.
void DadosCombustivelMonofasico(double& adRemICMS, double& indiceMistura, double codigoMaterial,
                                const QDateTime& dataEntrada);
// Whether the consumption-tax reform applies on the date (today when null);
// false on any error.
bool ReformaTributariaAtiva(const QDateTime& dataReferencia);
// The customer's state region code; '' when the customer has no state or the
// state is not registered.
QString RegiaoUFCliente(double codigoCliente);

// --- documents and finance ---------------------------------------------------

// Checks an NF-e / CT-e access key against the invoice typed by the user;
// `mensagem` receives what is wrong ('' when nothing). A key that is not 44
// digits, or whose check digit is wrong, gives only that line.
void ValidaChaveAcesso(const QString& chaveAcesso, int codigoUF, const QString& cnpjCpfEmitente,
                       const QDateTime& dataEmissao, int modelo, int serie, double numero,
                       const QString& cnpjCpfAlternativo, QString& mensagem);

int VerificaLiberacaoVencimento(const QString& numeroTitulo, const QString& usuario, double codigoEmpresa,
                                double codigoFornecedor, const QDateTime& dataVencimento);

// Warns and aborts silently when the session's user may not manifest a CT-e.
void VerificaPermissaoCTe();

} // namespace ne::core
