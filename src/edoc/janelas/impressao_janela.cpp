// Imprime and Preview of both manager windows: the ticked NF-e (or service
// notes) of the visible tab go to the print roads with the auxiliary
// document of the window's road.
#include "edoc/janelas/gerenciador_janela.h"

#include "edoc/impressao/documento_importado.h"
#include "edoc/impressao/impressao_nfe.h"
#include "edoc/nfe/envio_nfe_componente.h"
#include "edoc/nfse/roads_nfse.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/util/abort.h"

namespace ne::edoc::janelas {

// Walks the cursor from selecionarNFe() and returns the ids in its order. The callers do not test
// for an empty list, so the case of nothing ticked is dealt with here alone, by the warning given
// to Stop.
std::vector<double> TF_eDocBase::NotasParaImprimir()
{
    data::Query* selecao = selecionarNFe();
    std::vector<double> ids;
    for (selecao->First(); !selecao->Eof(); selecao->Next())
        ids.push_back(selecao->FieldByName(u"ID_NOTA_FISCAL").AsFloat());
    if (ids.empty())
        Stop(*log_, QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"), ui::mtWarning);
    return ids;
}

// The work runs as a function handed to Road, and the kind of document is settled by elimination:
// an imported document first, then MDF-e, then NF-e or NFS-e. Whatever is left gets the
// not-available message.
void TF_eDocBase::btnImprimeClick()
{
    Road(QStringLiteral("imprime"), [this] {
        if (dfe_) {
            gerenciarDocumentoImportado(QStringLiteral("Imprimir"));
            return;
        }
        const TipoDocumento tipo = TipoAbaAtiva();
        // The argument tells printing (false) from preview (true). When ImprimeMDFe returns false
        // the flow goes on to the next test, where an MDF-e is neither NF-e nor NFS-e and so ends
        // in NaoDisponivel.
        if (tipo == TipoDocumento::MDFe && ImprimeMDFe(false))
            return;
        if (tipo != TipoDocumento::NFe && tipo != TipoDocumento::NFSe) {
            NaoDisponivel(QStringLiteral("impressão de documentos pelo gerenciador."));
            return;
        }
        // The ids are read before the buttons change, so an exception raised while reading the
        // selection leaves the buttons as they were.
        const std::vector<double> ids = NotasParaImprimir();
        habilitaBotoes(false, false);
        // The service note's document is built the same way in both windows, while
        // DocumentoAuxiliarNFe is defined by each window for its own road.
        const auto documento =
            tipo == TipoDocumento::NFSe ? DocumentoAuxiliarNFSe(EmpresaAtiva()) : DocumentoAuxiliarNFe(EmpresaAtiva(), ids);
        // The local copies go to the station's printer: on the server road
        // the user's printer is one of the manager's.
        impressao::ImprimeNFe(impressao::LeNotasImpressao(ids), *documento,
                              caminhoServidor_ ? QString() : FNomeImpressora, *log_);
        habilitaBotoes(true, false);
    });
}

// Follows the same steps as btnImprimeClick, but hands over no printer name, and its "Visualizar"
// text is what tells the server road to preview an imported document.
void TF_eDocBase::btnPreviewClick()
{
    Road(QStringLiteral("preview"), [this] {
        if (dfe_) {
            gerenciarDocumentoImportado(QStringLiteral("Visualizar"));
            return;
        }
        const TipoDocumento tipo = TipoAbaAtiva();
        if (tipo == TipoDocumento::MDFe && ImprimeMDFe(true))
            return;
        if (tipo != TipoDocumento::NFe && tipo != TipoDocumento::NFSe) {
            NaoDisponivel(QStringLiteral("visualização de documentos pelo gerenciador."));
            return;
        }
        // Reading the selection again here means that the preview follows the ticks of the moment,
        // not those of an earlier print.
        const std::vector<double> ids = NotasParaImprimir();
        habilitaBotoes(false, false);
        const auto documento =
            tipo == TipoDocumento::NFSe ? DocumentoAuxiliarNFSe(EmpresaAtiva()) : DocumentoAuxiliarNFe(EmpresaAtiva(), ids);
        impressao::VisualizaNFe(impressao::LeNotasImpressao(ids), *documento, *log_);
        habilitaBotoes(true, false);
    });
}

// Works on the current row of Q_NotasDestinadas, not on ticked rows. The value of tipo picks the
// route: "Exportar" is tested first and so takes the same call on both roads, and any other value
// goes on to the server or the components. The components' call receives no tipo, so "Imprimir"
// and "Visualizar" are the same call there.
void TF_eDocBase::gerenciarDocumentoImportado(const QString& tipo)
{
    RichProgresso->Clear();
    impressao::DocumentoImportado documento;
    documento.idNotaFiscal = Q_NotasDestinadas->FieldByName(u"ID_NOTA_FISCAL").AsFloat();
    documento.codigoEmpresa = Q_NotasDestinadas->FieldByName(u"CODIGO_EMPRESA").AsFloat();
    documento.especie = Q_NotasDestinadas->FieldByName(u"ESPECIE").AsString();
    documento.notaEntrada = Q_NotasDestinadas->FieldByName(u"NOTA_ENTRADA").AsString();
    documento.chave = Q_NotasDestinadas->FieldByName(u"CHAVE_ACESSO_NFE").AsString();
    documento.situacao = Q_NotasDestinadas->FieldByName(u"SITUACAO").AsString();
    try {
        if (tipo == u"Exportar") {
            impressao::ExportaDocumentoImportado(documento, *log_);
        } else if (caminhoServidor_) {
            ClienteManager cliente;
            cliente.Configura(documento.codigoEmpresa);
            if (limites_)
                cliente.DefineLimites(*limites_);
            impressao::DocumentoImportadoServidor(documento, tipo, cliente, ImpressoraDoManager(), *log_);
        } else {
            impressao::DocumentoImportadoComponentes(documento, *log_);
        }
    } catch (const EAbort&) {
        // An abort is passed on to the caller and not written to the log as an error. Other
        // standard exceptions end below as a red line, after which the method returns normally.
        throw;
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
}

// An index of 0 or below, or an unticked box, gives an empty name. With the box ticked, index 0
// gives "" and index 2 gives the text of the third item.
QString TF_eDocBase::ImpressoraDoManager() const
{
    // The manager prints on the printer the user chose among its own, its
    // default (the list's first) otherwise.
    return CheckUtilizaImpressaoEdoc->Checked() && ComboBoxImpressoras->ItemIndex() > 0 ? ComboBoxImpressoras->Text()
                                                                                         : QString();
}

// The configured client is moved into the document, so company and limits must be set on it first.
// Limits are passed on only when the window holds some.
std::unique_ptr<impressao::IDocumentoAuxiliar> TF_eDocBase::DocumentoAuxiliarNFSe(double codigoEmpresa)
{
    ClienteManager cliente;
    cliente.Configura(codigoEmpresa);
    if (limites_)
        cliente.DefineLimites(*limites_);
    // The component road has no printer of the manager's to offer: the
    // server prints on its default.
    return impressao::DocumentoAuxiliarNFSe(std::move(cliente), nfse::LeConfiguracaoNFSe(codigoEmpresa).cidade,
                                            caminhoServidor_ ? ImpressoraDoManager() : QString());
}

std::unique_ptr<impressao::IDocumentoAuxiliar> TF_eDoc::DocumentoAuxiliarNFe(double codigoEmpresa,
                                                                            const std::vector<double>& ids)
{
    ClienteManager cliente;
    cliente.Configura(codigoEmpresa);
    if (limites_)
        cliente.DefineLimites(*limites_);
    // The adjustment uses the client, so it has to come before the move in the next statement,
    // which leaves this local variable unfit for use.
    impressao::AjustaImpressaoUnidadeTributada(cliente, ids);
    return impressao::DocumentoAuxiliarServidor(std::move(cliente), ImpressoraDoManager());
}

std::unique_ptr<impressao::IDocumentoAuxiliar> TF_eDoc_Nativo::DocumentoAuxiliarNFe(double codigoEmpresa,
                                                                                   const std::vector<double>& ids)
{
    Q_UNUSED(ids);
    // The directory is given as a function, so the company's engine is asked for only when the
    // document calls it. The company code is captured by value because the parameter is gone by
    // then.
    return impressao::DocumentoAuxiliarComponentes(FNomeImpressora, [codigoEmpresa] {
        return nfe::ComponenteNFeDaEmpresa(codigoEmpresa)->DiretorioXmlDestinatario();
    });
}

} // namespace ne::edoc::janelas
