#pragma once
// What every e-document manager offers its callers, whichever road it takes
// to SEFAZ: through the company's e-document manager server, or through the
// fiscal components inside the module. The caller owns the manager it was
// given; a manager keeps no count of who holds it.
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QWidget;

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class Form;
class RoadLog;
}

namespace ne::edoc {

// One NF-e on its way through the manager: its text for the manager server
// (owned by the sender), its key and where it stands.
struct TNFe {
    int id_nota = 0;
    std::shared_ptr<QStringList> NFe;
    QString chave_acesso;
    QString descricaoFormaEmissao;
    QString situacao;
    QString descricao_situacao;
};

// The screen name the incoming-invoice workbench gives itself, for which the
// managers show the invoice's own screens.
inline QString IdentificadorNotaEntrada()
{
    return QStringLiteral("Ex_F_Nota_Entrada_Novo");
}

class IImplementsEdoc {
public:
    virtual ~IImplementsEdoc() = default;

    // The billing-date control of the load-list roads: the flag (1 = check),
    // the billing date (dd/mm/yyyy) and its company.
    virtual void parametroControleDataFaturamento(int parametroDataFaturamento, const QString& dataFaturamento,
                                                  int codigoEmpresa) = 0;
    // The opening operations show the manager modally on the documents the
    // caller listed in VORNA.CLAUSULA_IN; they return when the user closes it.
    virtual void gerenciarRomaneio() = 0;                         // load lists, key 14
    virtual void gerenciarCTe() = 0;                              // CT-e, key 15
    virtual void gerenciarMDFe() = 0;                             // MDF-e, key 16
    virtual void gerenciarViagem() = 0;                           // trips, key 14
    virtual void gerenciarNFSe(int chaveClausulaIn) = 0;          // NFS-e under the caller's key
    virtual void gerenciarOrdemCompra(int idOrdemCompra) = 0;     // the NF-e of a cattle purchase order
    // One note; the result carries its id, situation and situation text.
    virtual TNFe gerenciarNFe(int idNotaFiscal) = 0;
    // Names the calling screen (IdentificadorNotaEntrada() for the workbench).
    virtual void fncSetIdentificador(const QString& identificador) = 0;
    virtual void fncSetEmitenteCTe(double emitente) = 0;
    // The marked documents of the visible tab, listed under key 1, as the
    // manager's own selection query (the manager owns it).
    virtual data::Query* selecionarNFe() = 0;
    virtual data::Query* selecionarCTe() = 0;
};

// The remarks editor over a manager, shown modally: it writes one remark
// into every document of the manager's selection. `tipo` is the kind the
// manager's remarks row gives ("ne" entry notes, "ns" exit notes, "ct" CT-e,
// "mdf" the current MDF-e), `situacao` the current document's situation;
// `observacoes` shows the current remark (column OBSERVACOES).
class IEditorObservacoes {
public:
    virtual ~IEditorObservacoes() = default;
    virtual void Edita(QWidget* dono, IImplementsEdoc& tela, data::DataSource& observacoes, const QString& tipo,
                       const QString& situacao) = 0;
    static QString RoadDescription(const QString&) { return QStringLiteral("editor de observações de e-documentos."); }
};

// The list of the company's notes sent in EPEC and not yet authorised,
// shown modally over the window that opens it (its owner), whichever road
// the window takes.
class IListaEpec {
public:
    virtual ~IListaEpec() = default;
    virtual void Abre(ui::Form& dono, double codigoEmpresa) = 0;
    static QString RoadDescription(const QString&)
    {
        return QStringLiteral("lista de documentos EPEC não autorizados.");
    }
};

// What a manager window offers the EPEC list it opens: the resolve of the
// window's own road for the notes the list hands it (raising what stops
// it), and the window's progress, which the list copies.
class IResolveEpec {
public:
    virtual ~IResolveEpec() = default;
    virtual void ResolveNotasEpec(const std::vector<double>& idsNotas) = 0;
    virtual ui::RoadLog& Log() = 0;
};

} // namespace ne::edoc
