#include "printing/documents/imprime_documento.h"

#include "core/module_roads.h"
#include "core/routine_query.h"
#include "forms/pesquisa_global.h"
#include "platform/data/query.h"
#include "platform/data/sql/translator.h"
#include "platform/report/preview.h"
#include "platform/report/printing.h"
#include "printing/documents/execucao_relatorio.h"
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
        "SELECT NOME, LABEL, TIPO, VALOR_DEFAULT, TAMANHO, ORDEM, PESQUISA_DESCRICAO FROM VORNA.MODELO_DOCUMENTO_PARAMETRO "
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
        if (query->FieldByName(u"PESQUISA_DESCRICAO").AsInteger() == 1)
            CriaPesquisa(parametro, modelo, 104 + largura, y);
        parametros_.push_back(parametro);
    }
    // Controls made after the window showed stay hidden unless shown.
    for (QWidget* filho : gbParametros->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        filho->show();
}

void TF_ImprimeDocumento::CriaPesquisa(Parametro& parametro, int modelo, int x, int y) {
    const bool lista = parametro.tipo == QLatin1String("LISTA DE VALORES");
    auto* botao = new ui::SpeedButton(gbParametros, QStringLiteral("psq") + parametro.nome, QStringLiteral("..."),
                                      QStringLiteral("Pesquisar (F3)"));
    botao->SetBounds(x + 2, y, 23, 21);
    botao->setProperty("Tag", parametro.ordem);
    const QString nome = parametro.nome;
    if (lista) {
        botao->OnClick = [this, modelo, nome] { PesquisaListaClick(modelo, nome); };
    } else {
        auto* descricao = new ui::Label(gbParametros, QStringLiteral("lblPsq") + parametro.nome);
        descricao->SetBounds(x + 27, y + 3, 250, 17);
        descricao->setProperty("Tag", parametro.ordem);
        QFont fonte = descricao->font();
        fonte.setBold(true);
        descricao->setFont(fonte);
        descricao->setStyleSheet(QStringLiteral("color: navy"));
        botao->OnClick = [this, modelo, nome] { PesquisaParametroClick(modelo, nome); };
        // A date's search has nowhere to write its choice; text edits show
        // the description of what was typed.
        if (auto* edit = dynamic_cast<ui::Edit*>(parametro.controle)) {
            edit->OnExit = [this, modelo, nome] { ParametroExit(modelo, nome); };
        }
    }
    // F3 searches from a text or a list; a date's search is only its button.
    auto* controle = dynamic_cast<ui::Control*>(parametro.controle);
    if (controle && !dynamic_cast<ui::DateEdit*>(parametro.controle)) {
        controle->OnKeyDown = [botao](int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_F3)
                botao->FireClick();
        };
    }
}

QString TF_ImprimeDocumento::ComandoPesquisaParametro(int modelo, const QString& nome) const {
    auto query = ne::core::ConsultaDataBase(QStringLiteral(
        "SELECT Q.COMANDO_SQL FROM VORNA.MODELO_DOCUMENTO_QUERY Q, VORNA.MODELO_DOCUMENTO_PARAMETRO P "
        "WHERE Q.ID_MODELO_DOCUMENTO_QUERY = P.ID_MODELO_DOCUMENTO_QUERY AND UPPER(P.NOME) = UPPER(:NOME) "
        "AND P.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO"));
    query->ParamByName(u"NOME").SetAsString(nome);
    query->ParamByName(u"ID_MODELO_DOCUMENTO").SetAsInteger(modelo);
    query->Open();
    return query->Eof() ? QString() : query->Fields(0).AsString();
}

TF_ImprimeDocumento::Parametro* TF_ImprimeDocumento::ParametroDeNome(const QString& nome) {
    for (Parametro& parametro : parametros_)
        if (parametro.nome.compare(nome, Qt::CaseInsensitive) == 0)
            return &parametro;
    return nullptr;
}

ne::data::Params TF_ImprimeDocumento::ParametrosDaPesquisa(const QString& sql) const {
    // The search may name other parameters: their values are bound, never
    // written into its text. A list gives its first line.
    const ValoresParametros valores = Valores();
    ne::data::Params params;
    for (const QString& nome : ne::data::sql::ParamNames(sql)) {
        if (params.FindParam(nome))
            continue;
        ne::data::Param& param = params.CreateParam(ne::data::ftUnknown, nome);
        for (const Parametro& parametro : parametros_) {
            if (parametro.nome.compare(nome, Qt::CaseInsensitive) != 0)
                continue;
            QVariant valor = valores.value(parametro.nome);
            if (dynamic_cast<ui::Memo*>(parametro.controle))
                valor = valor.toString().split(QChar('\n')).value(0);
            param.SetValue(valor);
        }
    }
    return params;
}

void TF_ImprimeDocumento::Escolhido(Parametro& parametro, int modelo, const QVariant& escolha) {
    if (auto* memo = dynamic_cast<ui::Memo*>(parametro.controle)) {
        QStringList linhas = memo->Lines();
        while (!linhas.isEmpty() && linhas.last().trimmed().isEmpty())
            linhas.removeLast();
        linhas << escolha.toString();
        memo->SetLines(linhas);
    } else if (auto* edit = dynamic_cast<ui::Edit*>(parametro.controle)) {
        edit->SetText(escolha.toString());
        ParametroExit(modelo, parametro.nome);
    }
    if (parametro.controle)
        ui::FocusControl(parametro.controle);
}

void TF_ImprimeDocumento::PesquisaParametroClick(int modelo, const QString& nome) {
    Parametro* parametro = ParametroDeNome(nome);
    const QString sql = ComandoPesquisaParametro(modelo, nome);
    if (!parametro || sql.trimmed().isEmpty() || !ne::forms::F_PesquisaGlobal5)
        return;
    ValidaComandoConsulta(lblDocumento->Caption(), nome, sql);
    const QVariant escolha =
        ne::forms::F_PesquisaGlobal5->Open(sql, 1, 1, 2, ne::forms::pgWordSearch, QString(), ParametrosDaPesquisa(sql));
    if (!escolha.isNull())
        Escolhido(*parametro, modelo, escolha);
}

void TF_ImprimeDocumento::PesquisaListaClick(int modelo, const QString& nome) {
    Parametro* parametro = ParametroDeNome(nome);
    const QString sql = ComandoPesquisaParametro(modelo, nome);
    if (!parametro || sql.trimmed().isEmpty() || !ne::forms::F_PesquisaGlobal5)
        return;
    ValidaComandoConsulta(lblDocumento->Caption(), nome, sql);
    const ne::data::Params params = ParametrosDaPesquisa(sql);
    // The search may read the lists already typed from the IN-list table.
    GravaListasDosControles();
    const QVariant escolha = ne::forms::F_PesquisaGlobal5->Open(sql, 1, 2, 3, ne::forms::pgWordSearch, QString(), params);
    if (!escolha.isNull())
        Escolhido(*parametro, modelo, escolha);
}

void TF_ImprimeDocumento::ParametroExit(int modelo, const QString& nome) {
    auto* descricao = gbParametros->findChild<ui::Label*>(QStringLiteral("lblPsq") + nome);
    Parametro* parametro = ParametroDeNome(nome);
    auto* edit = parametro ? dynamic_cast<ui::Edit*>(parametro->controle) : nullptr;
    if (!descricao || !edit)
        return;
    if (edit->Text().isEmpty()) {
        descricao->SetCaption(QString());
        return;
    }
    const QString sql = ComandoPesquisaParametro(modelo, nome);
    descricao->SetCaption(sql.trimmed().isEmpty() ? QString() : DescricaoParametro(sql, edit->Text(), Valores()));
}

void TF_ImprimeDocumento::GravaListasDosControles() {
    QMap<int, QStringList> listas;
    for (const Parametro& parametro : parametros_)
        if (auto* memo = dynamic_cast<ui::Memo*>(parametro.controle))
            listas.insert(parametro.ordem, memo->Lines());
    GravaListas(listas);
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
    GravaListasDosControles();
    return modelo;
}

void TF_ImprimeDocumento::Executa(bool visualiza) {
    const std::optional<ModeloDocumento> preparado = PreparaSaida();
    if (!preparado)
        return;
    const ModeloDocumento& modelo = *preparado;
    // A new run replaces the copies of the previous one.
    TerminaExecucao();
    if (EhRelatorio(modelo)) {
        ExecutaRelatorio(modelo, visualiza);
        return;
    }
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

void TF_ImprimeDocumento::ExecutaRelatorio(const ModeloDocumento& modelo, bool visualiza) {
    try {
        ExecucaoRelatorio execucao(modelo, Valores());
        if (visualiza)
            ne::report::Preview(execucao.Relatorio());
        else if (PrintDialog1.Execute())
            ne::report::PrintReportOn(execucao.Relatorio(), PrintDialog1.Target());
    } catch (const EModeloDocumento& erro) {
        ui::App().MessageBox(erro.Message(), kAdvertencia, ui::MB_OK | ui::MB_ICONERROR);
    } catch (const ne::report::EReportError& erro) {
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
    if (EhRelatorio(*modelo)) {
        // A report model gives one PDF of the whole report.
        ExecucaoRelatorio execucao(*modelo, Valores());
        execucao.GravaPdf(pasta);
        return 1;
    }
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
    void Imprime(double modelo, const QList<QPair<QString, QString>>& parametros) override {
        auto form = ui::MakeForm<TF_ImprimeDocumento>();
        ParametrosDocumento valores;
        for (const auto& [nome, valor] : parametros)
            valores.append({nome, valor});
        form->ImprimeDocumentoSemTela(valores, form->B_Visualiza, modelo);
    }
};

const ne::core::RoadRegistration<ne::core::IDocumentoModelo> kDocumentoModelo(std::make_shared<DocumentoModeloSemTela>());

} // namespace

void TF_ImprimeDocumento::FormClose(ui::CloseAction& action) {
    TerminaExecucao();
    TF_Print_Form5::FormClose(action);
}

} // namespace ne::printing
