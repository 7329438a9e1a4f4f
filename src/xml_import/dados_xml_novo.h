#pragma once
// "Dados XML": the clerk names one incoming NF-e by its access key (fetched
// from the company's e-document manager server; in developer mode a file) or
// one CT-e by file or by its key among a folder's files, and the document
// opens in the import form of its layout. The dialog refuses, before the form
// shows, a key already entered for the company, an NF-e addressed to another
// company (in production) and an emitter that is no supplier.
#include "xml_import/dados_xml_rotas.h"

#include "edoc/manager_cliente.h"
#include "entry_invoice/workbench/importacao_xml_roads.h"
#include "forms/single_forms.h"
#include "platform/ui/controls.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace ne::ui {
class MenuItem;
}

namespace ne::xml_import {

class TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo;

// The dialog's preferences: the CT-e file or folder and the backup folder
// last given, per user.
QString carregarRegistro(const QString& campo);
void salvarRegistro(const QString& valor, const QString& campo);

class TF_Dados_XML_Novo : public forms::TF_Single_Form5 {
public:
    explicit TF_Dados_XML_Novo(QWidget* owner = nullptr);
    ~TF_Dados_XML_Novo() override;

    ui::RadioGroup* RGPTIPO;           // "NFe", "CTe"
    ui::RadioGroup* RGTipoImportacao;  // "Arquivo", "Pasta"
    ui::Label* lblComando;
    ui::Edit* edt_ChaveAcesso;
    ui::Button* b_arquivo;
    ui::Button* btnImportacaoPasta;
    ui::Label* lblChaveAcesso;
    ui::Edit* edtChaveAcesso;
    ui::Label* lblCaminhoBackup;
    ui::Edit* edtCaminhoBackup;
    ui::Button* btnCaminhoBackup;
    ui::Button* B_Importa;
    ui::MenuItem* Importar1;

    double codEmpresa = 0;
    QString delimitador;
    QString identificacaoAmbiente;  // "1": production
    bool vAtivaModoDesenvolvedor = false;
    QString CaminhoChaveAcesso;
    QString CaminhoChaveAcessoBackup;
    QString ArquivoImportado;        // name without folder
    QByteArray TextoImportado;       // the file's bytes, as read
    QString CNPJDestinatario;
    // The workbench's opening of the invoice an import form stored.
    entry_invoice::AberturaNotaImportada abreNotaImportada;

    // Prepares the dialog for the company (refusing missing manager
    // settings) and shows it modally.
    void ImportaXML(double CodigoEmpresa);
    // The preparation alone: the settings read and checked, NF-e chosen.
    void PreparaImportacao(double CodigoEmpresa);

    void B_ImportaClick();
    // The layout version: a CT-e's from its root, an NF-e's from its text.
    QString retornaVersao(const QByteArray& texto, bool cte);
    // The import form of a CT-e text by its version, bound to it.
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* inicializaDePara(const QByteArray& sXML, const QString& sEspecie);
    // The file imported from a folder goes to the backup folder; nothing for
    // other imports. A backup that cannot be written fails and the file stays.
    void moverXML();

    void rdgTipoDocumentoClick();
    void RGTipoImportacaoClick();
    void b_arquivoClick();
    void btnImportacaoPastaClick();
    void btnCaminhoBackupClick();
    void edt_ChaveAcessoExit();
    void edtCaminhoBackupExit();

    // How the chosen import form is shown; tests look at it instead.
    std::function<int(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo&)> MostraFormulario;
    // The form of the last import, while it is shown.
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* FormularioAtual() const { return formulario_; }

    const edoc::ClienteManager& Cliente() const { return cliente_; }

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormKeyDown(int& key, Qt::KeyboardModifiers modifiers) override;

private:
    bool Cte() const { return RGPTIPO->ItemIndex() == 1; }
    bool Pasta() const { return RGTipoImportacao->ItemIndex() == 1; }
    // The folder mode's key, backup and folder controls.
    void MostraControlesDaPasta(bool mostra);
    QByteArray BaixaNFe(const QString& chave);
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* CriaFormulario(FormularioDaVersao rota, const QByteArray& texto,
                                                            bool nfe, const QString& chave);
    // The checks of steps before the form shows; false after a refusal.
    bool ConfereDocumento(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form, bool nfe);
    void Recusa(const QString& texto, ui::Control* foco = nullptr);
    // The steps of "Importar": the fields the kind of import needs, the form
    // made from a CT-e file, from a folder's file or from an NF-e by its key
    // (null after a refusal), then the form's own checks and its showing.
    bool CamposDaImportacaoValidos(const QString& principal, bool cte, bool pasta);
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* FormularioDoArquivoCte(const QString& principal);
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* FormularioDaPasta(const QString& principal);
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* FormularioDaNFe(const QString& principal);
    void MostraFormularioImportacao(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* form, bool cte);

    edoc::ClienteManager cliente_;
    QString grupo_;
    QString cnpj_;
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* formulario_ = nullptr;
};

extern TF_Dados_XML_Novo* F_Dados_XML_Novo;

} // namespace ne::xml_import
