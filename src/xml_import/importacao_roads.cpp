// The import form as the workbench's XML inbox reaches it.
#include "entry_invoice/workbench/documento_recebido.h"
#include "entry_invoice/workbench/importacao_xml_roads.h"

#include "xml_import/nota_entrada_de_para_v3.h"

#include <QPointer>

namespace ne::xml_import {
namespace {

// Holds the form for the inbox and releases it when destroyed. The QPointer turns null if the form
// is deleted first, by its owner for instance, and the destructor then does nothing. The other
// methods dereference it untested, so they may be called only while the form exists.
class FormularioImportacao : public entry_invoice::IFormularioImportacaoXml {
public:
    explicit FormularioImportacao(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* form) : form_(form) {}
    ~FormularioImportacao() override
    {
        if (form_)
            form_->Release();
    }
    QString CNPJEmitente() const override { return form_->CNPJEmitente; }
    QString NomeEmitente() const override { return QString::fromStdString(form_->Documento().NomeEmitente); }
    QString CNPJDestinatario() const override { return form_->CNPJDestinatario; }
    void DefineFornecedor(double codigoFornecedor) override { form_->codigo_fornecedor = codigoFornecedor; }
    int Mostra() override { return form_->ShowModal(); }

private:
    QPointer<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo> form_;
};

class ImportacaoCaixaEntrada : public entry_invoice::IImportacaoXmlCaixaEntrada {
public:
    // Builds the form in a fixed order: the check, the form, its fields, the XML, then ExecutaWS.
    std::unique_ptr<entry_invoice::IFormularioImportacaoXml> Cria(
        QWidget* owner, const entry_invoice::DocumentoDaCaixaEntrada& documento) override
    {
        // Refused before any form exists when the document does not hold.
        const QString aviso =
            documento.respostaSefaz.isEmpty()
                ? entry_invoice::ConfereParaImportacao(documento.xml, documento.codigoEmpresa)
                : entry_invoice::ConfereParaImportacao(documento.xml,
                                                       entry_invoice::RespostaJaObtida(documento.respostaSefaz));
        auto* form = ui::Form::Create<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(owner);
        F_Nota_Entrada_DE_PARA_Produtos_V3_Novo = form;
        // Wrapped before the XML is loaded, so an exception from any call below releases the form
        // on the way out.
        auto formulario = std::make_unique<FormularioImportacao>(form);
        form->CodigoEmpresa = documento.codigoEmpresa;
        form->UfEmpresa = documento.ufEmpresa;
        form->nChaveAcesso = documento.chave;
        form->nEspecie = documento.especie;
        form->abreNotaImportada = documento.abreNotaImportada;
        form->DefineXML(documento.xml.toStdString());
        form->ExecutaWS(documento.especie);
        // The check's text is kept from before the form existed and handed over last, once the
        // document is loaded.
        form->MarcaNaoVerificado(aviso);
        return formulario;
    }
};

// Constructed during static initialization, so the registered object holds no state and creates
// forms only in Cria.
const core::RoadRegistration<entry_invoice::IImportacaoXmlCaixaEntrada> kImportacao(
    std::make_shared<ImportacaoCaixaEntrada>());

} // namespace
} // namespace ne::xml_import
