#pragma once
// The checks of an incoming item's tax codes: ICMS, IPI and PIS/COFINS
// situation codes (CST), the entry CFOP, the PIS/COFINS credit type and base
// allowed for a CFOP and the natural-person rule of a PIS/COFINS CST. While
// checking a CST they also say which rate and value edits may be typed into;
// the edits are reached through ICampoImposto, so that the item form passes
// its controls and the item save of the detail form passes the bare fields.
//
// Tax classes always come from the fiscal tables. Refusals show their own
// message box and answer false; database errors reach the caller.
#include "platform/util/decimal.h"

#include <QDate>
#include <QString>

#include <optional>

namespace ne::data {
class DataSet;
class Field;
}

namespace ne::entry_invoice {

// An item edit as the checks handle it.
class ICampoImposto {
public:
    virtual ~ICampoImposto() = default;
    virtual double Valor() const = 0;
    // Clearing sets the field to 0.
    virtual void Zera() = 0;
    // A rate edit of a taxed code: enabled, window colour.
    virtual void Disponibiliza() = 0;
    // A rate edit of an untaxed code: disabled, menu colour.
    virtual void Fecha() = 0;
    // A value the user types: writable, light yellow.
    virtual void Libera() = 0;
    // A computed value: read-only, button face with grey text.
    virtual void Trava() = 0;
};

// The release box beside a computed value.
class ICaixaLiberacao {
public:
    virtual ~ICaixaLiberacao() = default;
    virtual bool Marcada() const = 0;
    virtual void Habilita(bool habilitada) = 0;
    virtual void Desmarca() = 0;
};

// An edit that is only its field (no control on screen).
class CampoDeValor : public ICampoImposto {
public:
    explicit CampoDeValor(data::Field& campo) : campo_(campo) {}
    double Valor() const override;
    void Zera() override;
    void Disponibiliza() override {}
    void Fecha() override {}
    void Libera() override {}
    void Trava() override {}

private:
    data::Field& campo_;
};

// ---- the decisions, without the database ------------------------------------------

// What a CST check decided.
struct DecisaoCst {
    bool aceito = true;
    QString mensagem;            // shown as an error box when not empty
    bool edicoesIntactas = false;// the edits are left as they are
    bool fechaAliquota = false;  // closed and cleared (with the value); otherwise available
    bool caixaHabilitada = false;
};

struct ClasseCstIcms {
    int tipoTributacao = 0;
    int diferimento = 0;
};
struct ContextoCstIcms {
    bool exigeValores = false;   // the item save demands a positive rate and value
    double aliquota = 0, valor = 0;
    bool transferencia = false, regimeEspecial = false;
    bool ressarcimentoSt = false;
};
DecisaoCst DecideCstIcms(const QString& cst, const std::optional<ClasseCstIcms>& classe, const ContextoCstIcms& c);

struct ClasseCstEntrada {
    QString operacao;            // 'E' = an entry code
    int tipoTributacao = 0;
    int tributadoAliquotaZero = 0;
};
DecisaoCst DecideCstIpi(const std::optional<ClasseCstEntrada>& classe, bool exigeValores, double aliquota,
                        double valor);
// For PIS/COFINS `fechaAliquota` closes all four edits; a tax type outside
// 1, 2 and 3 refuses silently and leaves them.
DecisaoCst DecideCstPisCofins(const std::optional<ClasseCstEntrada>& classe, bool exigeValores, double aliquotaPis,
                              double valorPis, double aliquotaCofins, double valorCofins);

// ---- the checks ------------------------------------------------------------------

// The edit is released while the box is ticked, locked otherwise; no box: nothing.
bool LiberaEdicaoCampo(ICampoImposto& campo, ICaixaLiberacao* caixa);
// The box is usable only while both values are above 0.
bool LiberaEdicaoCampoComValores(const ICampoImposto& primeiro, const ICampoImposto& segundo, ICampoImposto& alvo,
                                 ICaixaLiberacao* caixa);

bool ValidaCstIcms(const QString& cst, bool exigeValores, ICampoImposto& aliquota, double transferencia,
                   ICampoImposto& valor, ICaixaLiberacao* caixa, const QString& categoria, double regimeEspecial);
bool ValidaCstIpi(const QString& cst, bool exigeValores, ICampoImposto& aliquota, ICampoImposto& valor,
                  ICaixaLiberacao* caixa);
bool ValidaCstPisCofins(const QString& cst, bool exigeValores, ICampoImposto& aliquotaPis, ICampoImposto& valorPis,
                        ICampoImposto& aliquotaCofins, ICampoImposto& valorCofins, ICaixaLiberacao* caixaPis,
                        ICaixaLiberacao* caixaCofins);
bool ValidaCfopEntrada(double cfop);
// The description of the credit goes into `descricao` (emptied when refused).
bool ValidaTipoCreditoCfop(data::Field* descricao, double cfop, double codigoTipoCredito);
bool ValidaBaseCreditoCfop(data::Field* descricao, double cfop, double codigoBaseCredito);
bool ValidaCstPisCofinsPessoaFisica(const QString& cst, double codigoFornecedor);

// The checks of the item save, in order, each demanding positive rates and
// values, on the fields of the item row: entry CFOP, credit base and type for
// the CFOP, ICMS, IPI and PIS/COFINS codes, natural-person PIS/COFINS code.
// False at the first refusal (its message shown). The category flags: ICMS
// transfer and special regime.
struct CategoriaItem {
    QString chave;
    double transferencia = 0, regimeEspecial = 0;
};
bool ValidaCodigosImpostoItem(data::DataSet& item, const CategoriaItem& categoria, double codigoFornecedor);

// The classes of a CST as the tax recalculation reads them; a code that is
// not registered counts as 0 everywhere.
struct ClassesCst {
    int tipoIcms = 0, substituicao = 0, tipoReducao = 0, diferimento = 0;
    int tipoIpi = 0;
    int tipoPisCofins = 0, incideCustoMedio = 0;
};
ClassesCst LeClassesCst(const QString& cstIcms, const QString& cstIpi, const QString& cstPisCofins);

// The monophasic fuel codes, by their text.
bool CstMonofasico(const QString& cst);

// ---- DIFAL -----------------------------------------------------------------------

// What decides an item's DIFAL calculation form.
struct ItemFormaDifal {
    QString cst, ufOrigem, ufDestino;
    double fornecedor = 0, material = 0, categoria = 0;
    int natureza = 0, enquadramento = 0, classificacao = 0;
    QString cfop;
    QDate entrada;
};
// The form of the best matching ICMS entry rule while automatic entry taxes
// are in force, else of the fiscal classification that is an exception, else
// the supplier's; "U" when none of them says.
QString RetornaFormaCalculoDifal(const ItemFormaDifal& item);
// |ICMS rate - origin-state rate|.
Decimal CalculaDiferencialAliquota(const Decimal& aliquotaIcms, const Decimal& aliquotaOrigem);

struct ValoresDifal {
    QString forma;
    Decimal mercadoria, diferencial, aliquotaOrigem, aliquotaInterno;
    bool baseLiberada = false;
    Decimal baseDigitada;
};
// Base and value by the database's DIFAL functions; 0 when they give nothing.
Decimal CalculaBaseDifal(const ValoresDifal& v);
Decimal CalculaValorDifal(const ValoresDifal& v, const Decimal& base);
struct Difal {
    Decimal valor, base;
};
Difal CalculaDifal(const ValoresDifal& v);

} // namespace ne::entry_invoice
