#pragma once
// What the invoice record asks of the window that edits it: the detail form
// TF_Nota_Entrada_Detalhe_Novo, which the importers drive too. The record's
// checks read the edit context through IContextoEdicaoNota, never through
// the form's controls or captions; the workbench's New and Alter open the
// form through IDetalheNotaEntrada.
//
// The detail form's folder registers IFabricaDetalheNota on the road
// registry; until it does, the record works without a form on screen (the
// importers' case) and New and Alter answer "Função não disponível: ...".
#include "core/road_registry.h"

#include <QString>
#include <QVariant>

class QWidget;

namespace ne::data {
class Query;
}

namespace ne::entry_invoice {

class NotaEntrada;

// The detail form's fields a check sends the user back to.
enum class CampoNota { Parceiro, ModeloDocumento, ChaveAcesso, Serie };

// What the account of a commitment allows (the detail form's Q_ContaContabil).
struct ContaContabilEmpenho {
    int possuiObjetoCusto = 0;
    int possuiCentroCusto = 1;
    QVariant codigoContaContabil;
    // The account's cost object and its description when it has exactly one.
    QVariant codigoObjetoCusto;
    QVariant descricaoObjetoCusto;
};

class IContextoEdicaoNota {
public:
    virtual ~IContextoEdicaoNota() = default;
    // The detail form is showing the invoice.
    virtual bool NaTela() const = 0;
    // The access-key field can be typed into.
    virtual bool ChaveAcessoHabilitada() const = 0;
    // The document carries a key but its field is locked (a closed or an
    // imported invoice): the key read from the invoice stays as it is.
    virtual bool ChaveAcessoTravada() const { return false; }
    // The form's close action would reopen the invoice (it is closed).
    virtual bool FechamentoReabre() const = 0;
    // SEFAZ's state of the access key at its last check ("CANCELADA", ...).
    virtual QString ErroChaveAcessoSefaz() const = 0;
    // The invoice is a rural producer's NF-e (1).
    virtual int NfeProdutorRural() const = 0;
    virtual int PlanoContasUnificado() const = 0;
    // The invoice is an expense of a contract (1).
    virtual int ContratoDespesa() const = 0;
    virtual bool ValidaOrdemCompraAnimais() const = 0;
    virtual bool SemOrdensCompraAnimais() const = 0;
    // Purchase orders may not be issued after the invoice.
    virtual bool ValidarEmissaoCompra() const = 0;
    virtual ContaContabilEmpenho VerificaContaContabil(const QVariant& codigoEmpenho) = 0;
    // Sends the focus to the field when it can take it.
    virtual void Foca(CampoNota campo) = 0;
    virtual void MostraAbaItens() = 0;
    // An import drives the post: the checks ask the user nothing.
    virtual bool ImportacaoXML() const { return false; }
};

// The detail form as the workbench and the record use it.
class IDetalheNotaEntrada : public IContextoEdicaoNota {
public:
    // The edit protocol of the edit bases, with the invoice dataset.
    virtual void NovoRegistro(ne::data::Query& nota) = 0;
    virtual void AlteraRegistro(ne::data::Query& nota) = 0;
    // Company, its lookup, entry and issue dates open for a new invoice.
    virtual void PreparaNovo() = 0;
    // Company and entry date locked, the items tab shown, the partner entity.
    virtual void PreparaAlteracao(const QVariant& idEntidade) = 0;
    // The partner fields show the client (1) or the supplier.
    virtual void HabilitaFornecedorOuCliente(int devolucao) = 0;
    virtual void MostraChaveValidaSefaz(bool visivel) = 0;
    virtual void BloqueiaCategoria() = 0;
    virtual void BloqueiaEmpresa() = 0;
};

// Creates the detail form, owned by the workbench, for its invoice record.
class IFabricaDetalheNota {
public:
    virtual ~IFabricaDetalheNota() = default;
    virtual IDetalheNotaEntrada* Cria(QWidget* owner, NotaEntrada& nota) = 0;

    static QString RoadDescription(const QString&)
    {
        return QStringLiteral("a tela de detalhe da nota de entrada não faz parte desta versão do módulo.");
    }
};

// The context of a post with no detail form on screen (an import).
class ContextoSemFormulario : public IContextoEdicaoNota {
public:
    bool NaTela() const override { return false; }
    bool ChaveAcessoHabilitada() const override { return true; }
    bool FechamentoReabre() const override { return false; }
    QString ErroChaveAcessoSefaz() const override { return {}; }
    int NfeProdutorRural() const override { return 0; }
    int PlanoContasUnificado() const override { return 0; }
    int ContratoDespesa() const override { return 0; }
    bool ValidaOrdemCompraAnimais() const override { return false; }
    bool SemOrdensCompraAnimais() const override { return true; }
    bool ValidarEmissaoCompra() const override { return false; }
    ContaContabilEmpenho VerificaContaContabil(const QVariant&) override { return {}; }
    void Foca(CampoNota) override {}
    void MostraAbaItens() override {}
    bool ImportacaoXML() const override { return importacaoXML; }
    // Set by the import that posts without a form.
    bool importacaoXML = false;
};

} // namespace ne::entry_invoice
