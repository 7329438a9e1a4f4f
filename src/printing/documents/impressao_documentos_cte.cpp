#include "printing/documents/impressao_documentos_cte.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "platform/data/query.h"
#include "platform/office/office_suite.h"
#include "platform/report/preview.h"
#include "platform/report/printing.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "printing/documents/execucao_relatorio.h"

namespace ne::printing {

namespace {

// The model may be used by the session user: a document group of its folder
// lists them.
const char* const kAcesso =
    "EXISTS (SELECT 1 FROM VORNA.GRUPO_DOCUMENTO_PASTA GP, VORNA.GRUPO_DOCUMENTO_USUARIO GU "
    "WHERE GP.ID_GRUPO_DOCUMENTO_PASTA = M.ID_GRUPO_DOCUMENTO_PASTA AND GU.ID_GRUPO_DOCUMENTO = GP.ID_GRUPO_DOCUMENTO "
    "AND GU.USUARIO = TRIM(USER))";

// The subcontracted carrier is not one of the own companies.
const char* const kSubcontratadoDeFora =
    "NOT EXISTS (SELECT 1 FROM VORNA_VEN.ENTIDADE EN, VORNA_VEN.TRANSPORTADORA TR, VORNA_FIS.EMPRESA EM "
    "WHERE EN.ID_ENTIDADE = CTE.SUBCONTRATADO_ID_ENTIDADE AND TR.ID_ENTIDADE = EN.ID_ENTIDADE AND EM.CGC = EN.CPF_CNPJ)";

const char* const kSelecionados = "CTE.ID_CTE IN (SELECT C.NUMERO FROM VORNA.CLAUSULA_IN C WHERE C.CHAVE = 16)";

QString ConsultaDocumentos() {
    const QString acesso = QString::fromLatin1(kAcesso);
    const QString deFora = QString::fromLatin1(kSubcontratadoDeFora);
    const QString selecionados = QString::fromLatin1(kSelecionados);
    const QString colunasCte =
        QStringLiteral("CTE.ID_CTE, CTE.SITUACAO, CTE.FORMA_EMISSAO, CTE.NUMERO_CTE AS NUMERO_DOCUMENTO");
    return QStringLiteral("SELECT M.ID_MODELO_DOCUMENTO, 'CO' AS TIPO, M.NOME_ARQUIVO, M.TIPO AS TIPO_DOCUMENTO, ") +
           colunasCte +
           QStringLiteral(
               " FROM VORNA_FIS.CTE CTE, VORNA_VEN.PARAMETROS P, VORNA.MODELO_DOCUMENTO M "
               "WHERE P.CODIGO_EMPRESA = CTE.CODIGO_EMPRESA AND M.ID_MODELO_DOCUMENTO = P.ID_MODELO_DOCUMENTO_CONTRATO AND ") +
           selecionados +
           QStringLiteral(" AND CTE.TIPO_CTE IN (0, 3) AND EXISTS (SELECT 1 FROM VORNA_FIS.CTE_VIAGEM_PEDIDO VIP, "
                          "VORNA_FIS.CTE_VIAGEM VI WHERE VIP.ID_CTE = CTE.ID_CTE AND VI.ID_CTE_VIAGEM = VIP.ID_CTE_VIAGEM "
                          "AND NVL(VI.SUBCONTRATACAO, 0) = 1) AND ") +
           acesso + QStringLiteral(" AND ") + deFora +
           QStringLiteral(" UNION ALL SELECT M.ID_MODELO_DOCUMENTO, 'DE', M.NOME_ARQUIVO, M.TIPO, ") + colunasCte +
           QStringLiteral(
               " FROM VORNA_FIS.CTE CTE, VORNA_VEN.DOCUMENTOS_TRANSPORTADORA DC, VORNA.MODELO_DOCUMENTO M "
               "WHERE DC.CODIGO_EMPRESA = CTE.CODIGO_EMPRESA AND M.ID_MODELO_DOCUMENTO = DC.ID_MODELO_DOCUMENTO "
               "AND DC.ID_ENTIDADE = DECODE(CTE.TOMADOR_PAPEL, 0, CTE.REMETENTE_ID_ENTIDADE, 1, CTE.EXPEDIDOR_ID_ENTIDADE, "
               "2, CTE.RECEBEDOR_ID_ENTIDADE, 3, CTE.DESTINATARIO_ID_ENTIDADE, 4, CTE.TOMADOR_ID_ENTIDADE) AND ") +
           selecionados +
           QStringLiteral(" AND CTE.TIPO_CTE IN (0, 3) AND NOT EXISTS (SELECT 1 FROM VORNA_FIS.CTE S "
                          "WHERE S.ID_CTE_SUBSTITUIDO = CTE.ID_CTE) AND ") +
           acesso + QStringLiteral(" UNION ALL SELECT 0, 'CA', NULL, NULL, ") + colunasCte +
           QStringLiteral(" FROM VORNA_FIS.CTE CTE WHERE ") + selecionados +
           QStringLiteral(" AND CTE.TIPO_CTE IN (0, 3) AND EXISTS (SELECT 1 FROM VORNA_FIS.CTE_CARTA_FRETE CF "
                          "WHERE CF.ID_CTE = CTE.ID_CTE) AND ") +
           deFora + QStringLiteral(" UNION ALL SELECT 0, 'AB', NULL, NULL, ") + colunasCte +
           QStringLiteral(" FROM VORNA_FIS.CTE_VIAGEM_ABASTECIMENTO VA, VORNA_FIS.CTE_VIAGEM_PEDIDO VP, VORNA_FIS.CTE CTE "
                          "WHERE VP.ID_CTE_VIAGEM = VA.ID_CTE_VIAGEM AND CTE.ID_CTE = VP.ID_CTE AND ") +
           selecionados + QStringLiteral(" ORDER BY 5, 2");
}

void AvisoDocumentos(const QString& texto, const QString& titulo, unsigned icone) {
    ui::App().MessageBox(texto, titulo, ui::MB_OK | icone);
}

} // namespace

std::vector<DocumentoCte> DocumentosDosCteSelecionados() {
    auto query = ne::core::ConsultaDataBase(ConsultaDocumentos());
    query->Open();
    std::vector<DocumentoCte> documentos;
    for (; !query->Eof(); query->Next()) {
        DocumentoCte documento;
        documento.idModelo = static_cast<int>(query->Fields(0).AsInteger());
        documento.tipo = query->Fields(1).AsString();
        documento.nomeArquivo = query->Fields(2).AsString();
        documento.tipoDocumento = query->Fields(3).AsString();
        documento.idCte = static_cast<int>(query->Fields(4).AsInteger());
        documento.situacao = query->Fields(5).AsString();
        documento.formaEmissao = static_cast<int>(query->Fields(6).AsInteger());
        documento.numeroDocumento = query->Fields(7).AsString();
        documentos.push_back(documento);
    }
    return documentos;
}

TF_eDocImpressaoDocumentos::TF_eDocImpressaoDocumentos(QWidget* owner, IDocumentosDoGerenciador& gerenciador)
    : TF_Print_Form5(owner, QStringLiteral("F_eDocImpressaoDocumentos")), gerenciador_(gerenciador) {
    SetCaption(QStringLiteral("Impressão de Documentos"));
    auto* grupo = new ui::GroupBox(this, QStringLiteral("gbTipos"), QStringLiteral("Documentos"));
    grupo->SetBounds(8, 48, 300, 110);
    chkContrato = new ui::CheckBox(grupo, QStringLiteral("chkContrato"), QStringLiteral("Contrato Prestação Serviço"));
    chkContrato->SetBounds(12, 20, 270, 20);
    chkDeclaracao = new ui::CheckBox(grupo, QStringLiteral("chkDeclaracao"), QStringLiteral("Declaração"));
    chkDeclaracao->SetBounds(12, 42, 270, 20);
    chkCartaFrete = new ui::CheckBox(grupo, QStringLiteral("chkCartaFrete"), QStringLiteral("Carta Frete"));
    chkCartaFrete->SetBounds(12, 64, 270, 20);
    chkAbastecimento = new ui::CheckBox(grupo, QStringLiteral("chkAbastecimento"), QStringLiteral("Abastecimento Viagem"));
    chkAbastecimento->SetBounds(12, 86, 270, 20);
    resize(320, 170);
    B_Visualiza->OnClick = [this] { B_VisualizaClick(B_Visualiza); };
    B_Imprime->OnClick = [this] { B_VisualizaClick(B_Imprime); };
}

TF_eDocImpressaoDocumentos::~TF_eDocImpressaoDocumentos() = default;

void TF_eDocImpressaoDocumentos::FormShow() {
    TF_Print_Form5::FormShow();
    documentos_ = DocumentosDosCteSelecionados();
    for (ui::CheckBox* caixa : {chkContrato, chkDeclaracao, chkCartaFrete, chkAbastecimento}) {
        caixa->SetChecked(false);
        caixa->SetEnabled(false);
    }
    for (const DocumentoCte& documento : documentos_) {
        ui::CheckBox* caixa = documento.tipo == QLatin1String("CO")   ? chkContrato
                              : documento.tipo == QLatin1String("DE") ? chkDeclaracao
                              : documento.tipo == QLatin1String("CA") ? chkCartaFrete
                                                                      : chkAbastecimento;
        caixa->SetEnabled(true);
        caixa->SetChecked(true);
    }
    Software = ne::office::DetectaSoftware();
}

QStringList TF_eDocImpressaoDocumentos::CopiasDaUltimaExecucao() const {
    return execucao_ ? execucao_->Copias() : QStringList();
}

void TF_eDocImpressaoDocumentos::ProduzDocumento(const DocumentoCte& documento, bool visualiza) {
    ModeloDocumento modelo = LeModelo(documento.idModelo);
    if (!documento.nomeArquivo.isEmpty())
        modelo.nomeArquivo = documento.nomeArquivo;
    if (EhRelatorio(modelo)) {
        ExecucaoRelatorio relatorio(modelo, {});
        if (visualiza)
            ne::report::Preview(relatorio.Relatorio());
        else
            ne::report::PrintReportOn(relatorio.Relatorio(), {});
        return;
    }
    // Each CT-e's copy carries its id, so the copies of one run do not meet.
    const QString sufixo = QStringLiteral("-") + QString::number(documento.idCte);
    if (visualiza)
        execucao_->Visualiza(modelo, {}, sufixo);
    else
        execucao_->Imprime(modelo, {}, ImpressoraPadrao, *Spool, sufixo);
}

void TF_eDocImpressaoDocumentos::B_VisualizaClick(QObject* sender) {
    const bool visualiza = sender == B_Visualiza;
    if (!chkContrato->Checked() && !chkDeclaracao->Checked() && !chkCartaFrete->Checked() &&
        !chkAbastecimento->Checked()) {
        ui::MessageDlg(QStringLiteral("É Necessário Informar um Tipo de Documento!"), ui::mtWarning, ui::mbOK);
        return;
    }
    for (const DocumentoCte& documento : documentos_) {
        if (documento.situacao != QLatin1String("A") && documento.formaEmissao == 1) {
            ui::MessageDlg(QStringLiteral("O CT-e ") + documento.numeroDocumento +
                               QStringLiteral(" Não esta com situação Autorizada! Por favor Verifique."),
                           ui::mtWarning, ui::mbOK);
            return;
        }
    }
    if (chkContrato->Checked() || chkDeclaracao->Checked()) {
        cont = 0;
        // One folder for the run; a preview's copies stay until the next run.
        execucao_ = std::make_unique<ExecucaoOffice>();
        execucao_->AvisaConclusao = false;
        for (const DocumentoCte& documento : documentos_) {
            const bool pedido = (documento.tipo == QLatin1String("CO") && chkContrato->Checked()) ||
                                (documento.tipo == QLatin1String("DE") && chkDeclaracao->Checked());
            if (!pedido)
                continue;
            try {
                ne::core::LimpaClausulaIn(17);
                ne::core::InsereClausulaIn(17, documento.idCte);
            } catch (const std::exception&) {
                // Key 17 would still name the previous CT-e: this one is skipped.
                AvisoDocumentos(QStringLiteral("Problemas ao buscar o modelo. Verifique o cadastro de modelos!"), kAdvertencia,
                         ui::MB_ICONERROR);
                continue;
            }
            ++cont;
            try {
                ProduzDocumento(documento, visualiza);
            } catch (const EModeloDocumento& erro) {
                AvisoDocumentos(erro.Message(), kAdvertencia, ui::MB_ICONERROR);
            } catch (const ne::report::EReportError& erro) {
                AvisoDocumentos(erro.Message(), kAdvertencia, ui::MB_ICONERROR);
            }
        }
        if (!visualiza)
            execucao_.reset();
    }
    if (chkCartaFrete->Checked())
        gerenciador_.imprimeCartaFrete(sender == B_Imprime);
    if (chkAbastecimento->Checked())
        gerenciador_.previewAbastecimentoViagem(sender == B_Imprime);
    AvisoDocumentos(QStringLiteral("Processo Concluído!"), QStringLiteral(".:: Aviso ::."), ui::MB_ICONINFORMATION);
}

void TF_eDocImpressaoDocumentos::FormClose(ui::CloseAction& action) {
    execucao_.reset();
    TF_Print_Form5::FormClose(action);
}

namespace {

class ImpressaoDocumentosCte : public IImpressaoDocumentosCte {
public:
    void Mostra(QWidget* owner, IDocumentosDoGerenciador& gerenciador) override
    {
        auto form = ui::MakeForm<TF_eDocImpressaoDocumentos>(owner, gerenciador);
        form->ShowModal();
    }
};

const core::RoadRegistration<IImpressaoDocumentosCte> kImpressaoDocumentosCte(
    std::make_shared<ImpressaoDocumentosCte>());

} // namespace

void RegistraImpressaoDocumentosCte()
{
    core::Road<IImpressaoDocumentosCte>::Register(std::make_shared<ImpressaoDocumentosCte>());
}

} // namespace ne::printing
