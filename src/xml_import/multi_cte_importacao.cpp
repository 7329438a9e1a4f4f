// The import form as the workbench's multi CT-e tab drives it: created, never
// shown, given the row's document, dates, category, account and cost object,
// then saved. Its messages go to the run's unattended prompt service.
#include "entry_invoice/workbench/multi_cte_roads.h"

#include "xml_import/nota_entrada_de_para_v3.h"

#include "entry_invoice/record/consulta.h"
#include "entry_invoice/workbench/documento_recebido.h"
#include "platform/ui/controls.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"

#include <QPointer>

namespace ne::xml_import {
namespace {

// The form's own save: writes the invoice whole and closes it.
void GravaNotaMultiCte(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form)
{
    form.B_GravaClick();
}

QString NumeroDoDocumento(const TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form)
{
    return QString::fromStdString(form.Documento().NumeroNota);
}

bool TemNota(double empresa, const QString& chave)
{
    return !entry_invoice::PrimeiraLinha(QStringLiteral("SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA WHERE CODIGO_EMPRESA = "
                                                        ":EMPRESA AND CHAVE_ACESSO_NFE = :CHAVE"),
                                         {{"EMPRESA", empresa}, {"CHAVE", chave}})
                .empty();
}

class ImportacaoMultiCte : public entry_invoice::IImportacaoMultiCte {
public:
    void Importa(QWidget* owner, const entry_invoice::DocumentoMultiCte& documento,
                 ui::PromptService& prompts) override
    {
        // A document that does not hold is the row's failure; nothing is made for it.
        const QString aviso = entry_invoice::ConfereParaImportacao(documento.xml, documento.codigoEmpresa);
        QPointer<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo> form =
            ui::Form::Create<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(owner, &prompts);
        F_Nota_Entrada_DE_PARA_Produtos_V3_Novo = form;
        // The flag lives exactly as long as this run, whatever ends it.
        struct Encerra {
            QPointer<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>& form;
            ~Encerra()
            {
                vImportacaoMultiCTe = false;
                if (F_Nota_Entrada_DE_PARA_Produtos_V3_Novo == form)
                    F_Nota_Entrada_DE_PARA_Produtos_V3_Novo = nullptr;
                if (form)
                    form->Release();
            }
        } encerra{form};
        form->CodigoEmpresa = documento.codigoEmpresa;
        form->UfEmpresa = documento.ufEmpresa;
        form->nChaveAcesso = documento.chave;
        form->nEspecie = QStringLiteral("CTE");
        vImportacaoMultiCTe = true;
        form->DefineXML(documento.xml.toStdString());
        form->ExecutaWS(QStringLiteral("CTE"));
        form->MarcaNaoVerificado(aviso);
        form->HabilitaDesabilitaImpostoEntradaAutomatico();
        form->CarregaDadosNotaFiscal();
        form->edt_DataEmi->SetDate(documento.emissao.date());
        form->edt_Data->SetDate(documento.emissao.date());
        form->edt_CategoriaEntrada->SetText(QString::number(qint64(documento.categoria)));
        form->edt_CategoriaEntradaExit();
        form->MultiCte_CONTA = documento.conta;
        form->MultiCte_OBJETO_CUSTO = documento.objetoCusto;
        form->MultiCte_DESCR_CONTA_CONTABIL_MC = documento.descricaoConta;
        form->MultiCte_DESCR_OBJETO_CUSTO_MC = documento.descricaoObjetoCusto;
        const QString numero = NumeroDoDocumento(*form);
        try {
            GravaNotaMultiCte(*form);
        } catch (const EAbort&) {
            // A check that spoke before stopping: the run keeps its message.
            throw;
        } catch (const std::exception& e) {
            const QString texto = entry_invoice::TextoDaFalhaMultiCte(e);
            if (texto.startsWith(u"Documento "))
                throw;
            // The save's failures name the document they belong to.
            const QString prefixo = QStringLiteral("Erro ao importar nota ") + numero + QStringLiteral(" - ");
            const QString motivo = texto.startsWith(prefixo) ? texto.mid(prefixo.size()) : texto;
            // The key had no invoice of the company before the save: one now
            // means the invoice was stored and a later step failed, and the
            // row must say so rather than read as a failed import.
            if (TemNota(documento.codigoEmpresa, documento.chave))
                throw ui::PromptFailure(QStringLiteral("Documento ") + numero +
                                        QStringLiteral(" importado, mas a etapa \"fechamento da nota\" falhou: ") +
                                        motivo);
            throw ui::PromptFailure(prefixo + motivo);
        }
    }
};

const core::RoadRegistration<entry_invoice::IImportacaoMultiCte> kImportacaoMultiCte(
    std::make_shared<ImportacaoMultiCte>());

} // namespace
} // namespace ne::xml_import
