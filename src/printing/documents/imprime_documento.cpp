#include "printing/documents/imprime_documento.h"

#include "core/module_roads.h"
#include "core/routine_query.h"
#include "forms/pesquisa_global.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

#include <QGuiApplication>
#include <QScreen>

namespace ne::printing {

namespace {

int NumeroDoModelo(const QString& texto) {
    bool ok = false;
    const double numero = texto.trimmed().toDouble(&ok);
    return ok ? static_cast<int>(numero) : 0;
}

// A number typed the Brazilian way ("1.234,5") or plainly ("1234.5").
QVariant ValorNumerico(const QString& texto) {
    bool ok = false;
    QString limpo = texto.trimmed();
    double numero = limpo.toDouble(&ok);
    if (!ok) {
        limpo.remove(QChar('.'));
        limpo.replace(QChar(','), QChar('.'));
        numero = limpo.toDouble(&ok);
    }
    return ok ? QVariant(numero) : QVariant(texto);
}

} // namespace

TF_ImprimeDocumento::TF_ImprimeDocumento(QWidget* owner) : TF_Print_Form5(owner, QStringLiteral("F_ImprimeDocumento")) {
    SetCaption(QStringLiteral("Impressão de Documentos"));
    auto* rotulo = new ui::Label(this, QStringLiteral("lblModelo"), QStringLiteral("Documento:"));
    rotulo->SetBounds(8, 48, 70, 21);
    edtDocumento = new ui::Edit(this, QStringLiteral("edtDocumento"));
    edtDocumento->SetBounds(80, 48, 70, 21);
    btnDocumento = new ui::Button(this, QStringLiteral("btnDocumento"), QStringLiteral("..."),
                                  QStringLiteral("Pesquisar modelos"));
    btnDocumento->SetBounds(152, 48, 24, 21);
    lblDocumento = new ui::Label(this, QStringLiteral("lblDocumento"), QStringLiteral("<Nenhum>"));
    lblDocumento->SetBounds(180, 51, 300, 17);
    gbParametros = new ui::GroupBox(this, QStringLiteral("gbParametros"), QStringLiteral("Parâmetros"));
    gbParametros->SetBounds(8, 76, 480, 25);
    resize(500, alturaBase_);

    edtDocumento->OnEnter = [this] { NovoDocumento.clear(); };
    edtDocumento->OnChange = [this] { NovoDocumento = edtDocumento->Text(); };
    edtDocumento->OnExit = [this] { edtDocumentoExit(); };
    btnDocumento->OnClick = [this] {
        edtDocumento->setFocus();
        if (!ne::forms::F_PesquisaGlobal5)
            return;
        const QVariant escolha = ne::forms::F_PesquisaGlobal5->Open(
            QStringLiteral("SELECT MODELO.ID_MODELO_DOCUMENTO AS \"Código\", MODELO.DESCRICAO AS \"Descrição\" FROM ") +
                TabelasAcessoModelo() + QStringLiteral(" WHERE ") + CondicaoAcessoModelo(),
            1, 1, 2, ne::forms::pgWordSearch);
        if (escolha.isNull())
            return;
        edtDocumento->SetText(escolha.toString());
        edtDocumentoExit();
    };
    B_Visualiza->OnClick = [this] { B_VisualizaClick(B_Visualiza); };
    B_Imprime->OnClick = [this] { B_VisualizaClick(B_Imprime); };
}

TF_ImprimeDocumento::~TF_ImprimeDocumento() = default;

void TF_ImprimeDocumento::LimpaParametros() {
    for (Parametro& parametro : parametros_)
        parametro.controle = nullptr;
    parametros_.clear();
    const auto filhos = gbParametros->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* filho : filhos)
        delete filho;
    gbParametros->SetHeight(25);
    resize(width(), alturaBase_);
}

void TF_ImprimeDocumento::CriaParametros(int modelo) {
    auto query = ne::core::ConsultaDataBase(QStringLiteral(
        "SELECT NOME, LABEL, TIPO, VALOR_DEFAULT, TAMANHO, ORDEM FROM VORNA.MODELO_DOCUMENTO_PARAMETRO "
        "WHERE ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO AND NVL(PARAMETRO_INTERNO, 0) = 0 ORDER BY ORDEM"));
    query->ParamByName(u"ID_MODELO_DOCUMENTO").SetAsInteger(modelo);
    query->Open();
    const int alturaTela = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry().height() : 768;
    int y = 0;
    const auto cresce = [&](int quanto) {
        gbParametros->SetHeight(gbParametros->Height() + quanto);
        if (alturaTela - 70 >= height() + quanto)
            resize(width(), height() + quanto);
    };
    for (; !query->Eof(); query->Next()) {
        Parametro parametro;
        parametro.nome = query->FieldByName(u"NOME").AsString();
        parametro.tipo = query->FieldByName(u"TIPO").AsString().toUpper();
        parametro.ordem = static_cast<int>(query->FieldByName(u"ORDEM").AsInteger());
        const int largura = static_cast<int>(query->FieldByName(u"TAMANHO").AsInteger());
        y += 25;
        cresce(25);
        auto* rotulo = new ui::Label(gbParametros, QStringLiteral("lbl") + parametro.nome, query->FieldByName(u"LABEL").AsString());
        rotulo->SetBounds(2, y + 3, 100, 17);
        rotulo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (parametro.tipo == QLatin1String("CARACTER") || parametro.tipo == QStringLiteral("NUMÉRICO")) {
            auto* edit = new ui::Edit(gbParametros, parametro.nome);
            edit->SetText(query->FieldByName(u"VALOR_DEFAULT").AsString());
            edit->SetBounds(104, y, largura, 21);
            parametro.controle = edit;
        } else if (parametro.tipo == QLatin1String("DATA")) {
            auto* data = new ui::DateEdit(gbParametros, parametro.nome);
            data->SetDate(QDate::currentDate());
            data->SetBounds(104, y, largura, 21);
            parametro.controle = data;
        } else if (parametro.tipo == QLatin1String("LISTA DE VALORES")) {
            auto* memo = new ui::Memo(gbParametros, parametro.nome);
            memo->SetBounds(104, y, largura, 50);
            memo->setToolTip(QStringLiteral("Pressione Ctrl+ENTER para adicionar itens"));
            parametro.controle = memo;
            y += 25;
            cresce(28);
        }
        if (parametro.controle)
            parametro.controle->setProperty("Tag", parametro.ordem);
        parametros_.push_back(parametro);
    }
}

void TF_ImprimeDocumento::edtDocumentoExit() {
    if (NovoDocumento == AntigoDocumento)
        return;
    TerminaExecucao();
    AntigoDocumento = NovoDocumento;
    LimpaParametros();
    lblDocumento->SetCaption(QStringLiteral("<Nenhum>"));
    const QString texto = edtDocumento->Text().trimmed();
    if (texto.isEmpty())
        return;
    const int modelo = NumeroDoModelo(texto);
    const QString descricao = modelo > 0 ? DescricaoModeloPermitido(modelo) : QString();
    if (descricao.isEmpty()) {
        ui::MessageDlg(QStringLiteral("Atenção! Documento não localizado. Por favor verifique."), ui::mtWarning, ui::mbOK);
        ne::Abort();
    }
    lblDocumento->SetCaption(descricao.trimmed());
    CriaParametros(modelo);
}

ValoresParametros TF_ImprimeDocumento::Valores() const {
    ValoresParametros valores;
    for (const Parametro& parametro : parametros_) {
        if (auto* data = dynamic_cast<ui::DateEdit*>(parametro.controle))
            valores.insert(parametro.nome, QDateTime(data->Date(), QTime(0, 0)));
        else if (auto* memo = dynamic_cast<ui::Memo*>(parametro.controle))
            valores.insert(parametro.nome, memo->Text());
        else if (auto* edit = dynamic_cast<ui::Edit*>(parametro.controle))
            valores.insert(parametro.nome, parametro.tipo == QStringLiteral("NUMÉRICO") ? ValorNumerico(edit->Text())
                                                                                         : QVariant(edit->Text()));
    }
    return valores;
}

QStringList TF_ImprimeDocumento::CopiasDaUltimaExecucao() const {
    return execucao_ ? execucao_->Copias() : QStringList();
}

void TF_ImprimeDocumento::TerminaExecucao() { execucao_.reset(); }

std::optional<ModeloDocumento> TF_ImprimeDocumento::PreparaSaida() {
    if (edtDocumento->Text().trimmed().isEmpty()) {
        ui::App().MessageBox(QStringLiteral("Informe um modelo antes !!!"), kAdvertencia, ui::MB_OK | ui::MB_ICONWARNING);
        return std::nullopt;
    }
    ModeloDocumento modelo;
    try {
        modelo = LeModelo(NumeroDoModelo(edtDocumento->Text()));
    } catch (const EModeloDocumento& erro) {
        ui::App().MessageBox(erro.Message(), kAdvertencia, ui::MB_OK | ui::MB_ICONERROR);
        return std::nullopt;
    }
    // The lines of each list go to the IN-list table under the parameter's order.
    QMap<int, QStringList> listas;
    for (const Parametro& parametro : parametros_)
        if (auto* memo = dynamic_cast<ui::Memo*>(parametro.controle))
            listas.insert(parametro.ordem, memo->Lines());
    GravaListas(listas);
    if (modelo.tipo.trimmed().compare(QLatin1String("R"), Qt::CaseInsensitive) == 0) {
        ui::App().MessageBox(QStringLiteral("Os modelos de relatório (tipo R) ainda não podem ser impressos por esta tela."),
                             kAdvertencia, ui::MB_OK | ui::MB_ICONWARNING);
        return std::nullopt;
    }
    return modelo;
}

void TF_ImprimeDocumento::Executa(bool visualiza) {
    const std::optional<ModeloDocumento> preparado = PreparaSaida();
    if (!preparado)
        return;
    const ModeloDocumento& modelo = *preparado;
    // A new run replaces the copies of the previous one.
    TerminaExecucao();
    execucao_ = std::make_unique<ExecucaoOffice>();
    try {
        if (visualiza) {
            execucao_->Visualiza(modelo, Valores());
        } else {
            execucao_->Imprime(modelo, Valores(), Pergunta, *Spool);
            // Printed copies are not kept.
            TerminaExecucao();
        }
    } catch (const EModeloDocumento& erro) {
        TerminaExecucao();
        ui::App().MessageBox(erro.Message(), kAdvertencia, ui::MB_OK | ui::MB_ICONERROR);
    }
}

void TF_ImprimeDocumento::B_VisualizaClick(QObject* sender) { Executa(sender == B_Visualiza); }

void TF_ImprimeDocumento::AtribuiValorControle(const QString& nome, const QVariant& valor) {
    for (const Parametro& parametro : parametros_) {
        if (parametro.nome.compare(nome, Qt::CaseInsensitive) != 0 || !parametro.controle)
            continue;
        if (auto* data = dynamic_cast<ui::DateEdit*>(parametro.controle))
            data->SetDate(valor.toDate());
        else if (auto* memo = dynamic_cast<ui::Memo*>(parametro.controle))
            memo->SetText(valor.toString());
        else if (auto* edit = dynamic_cast<ui::Edit*>(parametro.controle))
            edit->SetText(valor.toString());
    }
}

void TF_ImprimeDocumento::PreparaSemTela(const ParametrosDocumento& params, double id) {
    edtDocumento->SetText(QString::number(static_cast<qlonglong>(id)));
    NovoDocumento = edtDocumento->Text();
    edtDocumentoExit();  // a model the user may not use stops the caller too
    for (const auto& [nome, valor] : params)
        AtribuiValorControle(nome, valor);
}

void TF_ImprimeDocumento::SemTela(const ParametrosDocumento& params, double id, bool visualiza) {
    PreparaSemTela(params, id);
    Executa(visualiza);
}

int TF_ImprimeDocumento::GravaDocumentosSemTela(const ParametrosDocumento& params, double id, const QString& pasta) {
    PreparaSemTela(params, id);
    const std::optional<ModeloDocumento> modelo = PreparaSaida();
    if (!modelo)
        return 0;
    return static_cast<int>(PreencheModeloOffice(*modelo, Valores(), pasta).size());
}

void TF_ImprimeDocumento::ImprimeDocumentoSemTela(const ParametrosDocumento& params, QObject*, double id) {
    SemTela(params, id, false);
}

void TF_ImprimeDocumento::VisualizaDocumentoSemTela(const ParametrosDocumento& params, QObject*, double id) {
    SemTela(params, id, true);
}

namespace {

// The host's "report documento", on a form of its own for the call.
class DocumentoModeloSemTela final : public ne::core::IDocumentoModelo {
public:
    int GravaDocumentos(double modelo, const QList<QPair<QString, QString>>& parametros, const QString& pasta) override {
        auto form = ui::MakeForm<TF_ImprimeDocumento>();
        ParametrosDocumento valores;
        for (const auto& [nome, valor] : parametros)
            valores.append({nome, valor});
        return form->GravaDocumentosSemTela(valores, modelo, pasta);
    }
};

const ne::core::RoadRegistration<ne::core::IDocumentoModelo> kDocumentoModelo(std::make_shared<DocumentoModeloSemTela>());

} // namespace

void TF_ImprimeDocumento::FormClose(ui::CloseAction& action) {
    TerminaExecucao();
    TF_Print_Form5::FormClose(action);
}

} // namespace ne::printing
