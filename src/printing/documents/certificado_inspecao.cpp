/*
 * Prints a sanitary certificate or transit guide for one outgoing note, with parameters typed in a
 * form or driven by a host without a window. A click snapshots the parameters, reopens the item
 * query, sizes the page for the configured routine and opens the engine. The routine then draws
 * through ICertificatePrintContext, sharing the query cursor, campos and col_ with the form's
 * helpers. The engine is closed afterwards, or aborted if the routine throws. Page sizes are
 * tabled by routine name, apart from the registry of callable routines.
 */
#include "printing/documents/certificado_inspecao.h"

#include "core/module_roads.h"
#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/num_edit.h"
#include "platform/util/abort.h"

#include <QDateTime>
#include <QTime>

#include <map>

namespace ne::printing {

namespace {

// The items of the note, grouped per product as the forms list them, with
// the single value or "DIVERSOS" where the consignees or destinations of
// the rows differ.
QString ConsultaItens(bool comCodigoSif) {
    const QString codigoSif = comCodigoSif ? QStringLiteral("ITEM.CODIGO_PRODUTO || '/' || EMP.SIF AS CODIGO_PRODUTO_SIF, ")
                                           : QString();
    // Repeats the expression of codigoSif, since a selected expression that is not aggregated has
    // to be in GROUP BY as well; change both together. Product 12 of a company with SIF 345 gives
    // "12/345".
    const QString grupoSif = comCodigoSif ? QStringLiteral("ITEM.CODIGO_PRODUTO || '/' || EMP.SIF, ") : QString();
    // Goes into both the select list and the GROUP BY. The variant with the SIF code has no
    // DATA_EMISSAO column, so readers of the query must allow for its absence, as ImprimeTotais
    // does.
    const QString data = comCodigoSif ? QString() : QStringLiteral("NOTA.DATA_EMISSAO, ");
    // QUANTIDADE_TOTAL (a count of item rows) and PESO_TOTAL cover the whole note and repeat on
    // each row, so adding them up across rows would multiply them; QUANTIDADE and PESO belong to
    // the row's group. The LEFT JOIN keeps items without a registered product, which fall back to
    // their own description. A note whose SITUACAO is not 'I' gives no rows.
    return QStringLiteral("--GESTÃO VENDAS\n"
                          "SELECT R.*, "
                          "CASE WHEN R.NOTA_INI = R.NOTA_FIM THEN TO_CHAR(R.NOTA_INI) "
                          "ELSE TO_CHAR(R.NOTA_INI) || ' a ' || TO_CHAR(R.NOTA_FIM) END AS NOTAS, "
                          "CASE WHEN R.CONSIGNATARIO_INI = R.CONSIGNATARIO_FIM THEN R.CONSIGNATARIO_INI ELSE 'DIVERSOS' END AS CONSIGNATARIO, "
                          "CASE WHEN R.DESTINO_INI = R.DESTINO_FIM THEN R.DESTINO_INI ELSE 'DIVERSOS' END AS DESTINO, "
                          "CASE WHEN R.ENDERECO_DESTINO_INI = R.ENDERECO_DESTINO_FIM THEN R.ENDERECO_DESTINO_INI "
                          "ELSE 'DIVERSOS' END AS ENDERECO_DESTINO, "
                          "CASE WHEN R.PRODUTO IS NULL THEN R.VOLUME1 ELSE R.VOLUME2 END AS NATUREZA_VOLUME, "
                          "(SELECT COUNT(*) FROM VORNA_MAT.ITEM_NOTA_SERVICO I2 WHERE I2.SEQUENCIAL_NOTA_SAIDA = :NOTA_SAIDA) "
                          "AS QUANTIDADE_TOTAL, "
                          "(SELECT SUM(I3.PESO) FROM VORNA_MAT.ITEM_NOTA_SERVICO I3 WHERE I3.SEQUENCIAL_NOTA_SAIDA = :NOTA_SAIDA) "
                          "AS PESO_TOTAL "
                          "FROM (SELECT ") +
           codigoSif +
           QStringLiteral("NVL(PROD.DESCRICAO_CERTIFICADO, ITEM.DESCRICAO) AS DESCRICAO, ITEM.UNIDADE AS VOLUME1, "
                          "EMP.CIDADE || ' - ' || EMP.UF AS PONTO_EMBARQUE, EMP.CIDADE AS CIDADE, "
                          "EMP.ENDERECO AS ENDERECO_ORIGEM, EMP.RAZAO_SOCIAL AS REMETENTE, EMP.RAZAO_SOCIAL AS EMBARCADOR, "
                          "MAX(NVL(NOTA.MARCA, ' ')) AS MARCA, MIN(CLI.RAZAO_SOCIAL) AS CONSIGNATARIO_INI, "
                          "MAX(CLI.RAZAO_SOCIAL) AS CONSIGNATARIO_FIM, EMP.RAZAO_SOCIAL AS ESTABELECIMENTO_ORIGEM, "
                          "MIN(CLI.CIDADE || ' - ' || CLI.UF) AS DESTINO_INI, MAX(CLI.CIDADE || ' - ' || CLI.UF) AS DESTINO_FIM, "
                          "MIN(CLI.ENDERECO || ' ' || CLI.NUMERO) AS ENDERECO_DESTINO_INI, "
                          "MAX(CLI.ENDERECO || ' ' || CLI.NUMERO) AS ENDERECO_DESTINO_FIM, "
                          "MIN(NOTA.NOTA_SAIDA) AS NOTA_INI, MAX(NOTA.NOTA_SAIDA) AS NOTA_FIM, "
                          "SUM(ITEM.QUANTIDADE) AS QUANTIDADE, SUM(ITEM.PESO) AS PESO, ") +
           data +
           QStringLiteral("PROD.ESPECIE_VOLUME AS VOLUME2, EMP.SIF, ITEM.CODIGO_PRODUTO AS PRODUTO, NOTA.NOTA_SAIDA "
                          "FROM VORNA_MAT.NOTA_SAIDA NOTA "
                          "JOIN VORNA_FIN.CLIENTE CLI ON CLI.CODIGO_CLIENTE = NOTA.CODIGO_CLIENTE "
                          "JOIN VORNA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = NOTA.CODIGO_EMPRESA "
                          "JOIN VORNA_MAT.ITEM_NOTA_SERVICO ITEM ON ITEM.SEQUENCIAL_NOTA_SAIDA = NOTA.SEQUENCIAL_NOTA_SAIDA "
                          "LEFT JOIN VORNA_VEN.PRODUTO PROD ON PROD.CODIGO_PRODUTO = ITEM.CODIGO_PRODUTO "
                          "WHERE NOTA.SEQUENCIAL_NOTA_SAIDA = :NOTA_SAIDA AND NOTA.SITUACAO = 'I' "
                          "GROUP BY ") +
           grupoSif +
           QStringLiteral("NVL(PROD.DESCRICAO_CERTIFICADO, ITEM.DESCRICAO), ITEM.UNIDADE, EMP.CIDADE, EMP.UF, "
                          "EMP.ENDERECO, EMP.RAZAO_SOCIAL, ") +
           data +
           QStringLiteral("PROD.ESPECIE_VOLUME, EMP.SIF, ITEM.CODIGO_PRODUTO, NOTA.NOTA_SAIDA) R ORDER BY R.DESCRICAO");
}

// The same name stands in kGuias for the page. The two spellings have to stay equal, or the guide
// would get its page without the SIF column, or the reverse.
const QString kRotinaRidgeton = QStringLiteral("ex_impressao_guia_transito_ridgeton");

// A function-local static is built on first use, so a routine that registers from a static
// initializer in another source file finds the map ready, whatever the initialization order.
std::map<QString, RotinaCertificado>& Rotinas() {
    static std::map<QString, RotinaCertificado> rotinas;
    return rotinas;
}

using L = ne::report::TamanhoLPP;
using F = ne::report::FonteTamanho;

struct PaginaDeRotina {
    const char* nome;
    PaginaCertificado pagina;
};

// The page of each customer's form; what a row leaves out keeps the value
// before it (the type's first row, or the engine's own).
const PaginaDeRotina kGuias[] = {
    {"ex_impressao_guia_transito_hastmer_para", {51, {}, {}, {}}},
    {"ex_impressao_guia_transito_marqueb", {57, 155, L::Oito, F::S20cpp}},
    {"ex_ImpressaoGuiaTransitoMarquebRidgeton", {57, 155, L::Oito, F::S20cpp}},
    {"ex_impressao_guia_transito_marqueb_southvale", {57, 155, L::Oito, F::S20cpp}},
    {"ex_impressao_guia_transito_ridgeton", {{}, {}, L::Seis, F::S20cpp}},
    {"ex_impressao_guia_transito_dunmarrow", {64, 160, L::Oito, F::S17cpp}},
    {"ex_impressao_guia_transito_halvenor", {51, 136, L::Seis, F::S17cpp}},
    {"ex_ImpressaoGuiaTransitoPelvaro", {48, 133, L::Seis, F::S17cpp}},
    {"ex_impressao_guia_transito_tressile", {64, 133, L::Oito, F::S17cpp}},
    {"ex_impressao_guia_transito_tevrin_harlowick", {48, {}, {}, {}}},
    {"ex_impressao_guia_transito_ombrette", {44, 136, L::Seis, F::S17cpp}},
};

// One customer's two documents can differ, so guide rows do not apply here: the ombrette guide has
// 44 lines, the ombrette certificate 48.
const PaginaDeRotina kCertificados[] = {
    {"ex_impressao_certificado_sanitario_brevanta", {51, {}, {}, {}}},
    {"ex_impressao_certificado_sanitario_hastmer_para", {51, {}, {}, {}}},
    {"ex_impressao_certificado_sanitario_marqueb", {57, 155, L::Oito, F::S20cpp}},
    {"ex_impressao_certificado_sanitario_quillmoor", {57, 155, L::Oito, F::S20cpp}},
    {"ex_impressao_certificado_sanitario_marqueb_southvale", {57, 155, L::Oito, F::S20cpp}},
    {"ex_ImpressaoCertificadoSanitarioMarquebRidgeton", {57, 155, L::Oito, F::S20cpp}},
    {"ex_impressao_certificado_sanitario_marqueb_westfold", {57, 155, L::Oito, F::S20cpp}},
    {"ex_impressao_certificado_sanitario_dunmarrow", {64, 160, L::Oito, F::S17cpp}},
    {"ex_ImpressaoCertificadoSanitarioPelvaro", {48, 133, L::Seis, F::S17cpp}},
    {"ex_impressao_certificado_sanitario_tressile", {64, 133, L::Oito, F::S17cpp}},
    {"ex_impressao_certificado_sanitario_selvacre", {44, 136, L::Seis, F::S17cpp}},
    {"ex_impressao_certificado_sanitario_ombrette", {48, 136, L::Seis, F::S17cpp}},
};

// Only the fields the row sets overwrite the base. The ridgeton guide sets just lpp and fonte, so
// it keeps the 44 lines and 136 columns of its type.
void Junta(PaginaCertificado& base, const PaginaCertificado& rotina) {
    if (rotina.linhas) base.linhas = rotina.linhas;
    if (rotina.colunas) base.colunas = rotina.colunas;
    if (rotina.lpp) base.lpp = rotina.lpp;
    if (rotina.fonte) base.fonte = rotina.fonte;
}

// Case matters and nothing is trimmed: ex_ImpressaoGuiaTransitoPelvaro matches only in that mixed
// case. The click handler trims the configured name before it gets here.
bool Rotina(const QString& nome, const char* da) { return nome == QLatin1String(da); }

} // namespace

// Registering a name again replaces the earlier routine. The name is stored as given while the
// lookup trims, so one with blanks around it would not be found.
void RegistraRotinaCertificado(const QString& nome, RotinaCertificado rotina) { Rotinas()[nome] = std::move(rotina); }

void RemoveRotinaCertificado(const QString& nome) { Rotinas().erase(nome); }

// Hands back a copy, so removing the name later does not affect a routine already fetched. An
// unknown name gives an empty function, which must be tested first, as calling it would throw
// std::bad_function_call.
RotinaCertificado RotinaCertificadoDeNome(const QString& nome) {
    const auto it = Rotinas().find(nome.trimmed());
    return it == Rotinas().end() ? RotinaCertificado() : it->second;
}

// Starts from the defaults of the document type and lays the matching row over them; an unlisted
// routine gets the bare defaults. A type other than 0 counts as a certificate. layoutComestivel
// changes the result for the selvacre guide alone: 1 gives 63 lines by 140 columns, other values
// 44 by 136.
PaginaCertificado PaginaDoCertificado(int tipoDocumento, const QString& rotina, int layoutComestivel) {
    PaginaCertificado pagina;
    if (tipoDocumento == 0) {
        pagina = {44, 136, {}, {}};
        for (const PaginaDeRotina& linha : kGuias)
            if (Rotina(rotina, linha.nome))
                Junta(pagina, linha.pagina);
        // Selvacre's edible products go on the longer form.
        if (Rotina(rotina, "ex_impressao_guia_transito_selvacre"))
            Junta(pagina, layoutComestivel == 1 ? PaginaCertificado{63, 140, L::Oito, F::S17cpp}
                                                : PaginaCertificado{44, 136, L::Seis, F::S17cpp});
        return pagina;
    }
    pagina = {44, {}, {}, {}};
    for (const PaginaDeRotina& linha : kCertificados)
        if (Rotina(rotina, linha.nome))
            Junta(pagina, linha.pagina);
    return pagina;
}

// An unset field makes no call, so the engine keeps the setting it already has.
void AplicaPagina(const PaginaCertificado& pagina, ne::report::ITextPrintEngine& engine) {
    if (pagina.linhas) engine.SetTamanhoQteLinhas(*pagina.linhas);
    if (pagina.colunas) engine.SetTamanhoQteColunas(*pagina.colunas);
    if (pagina.lpp) engine.SetTamanhoQteLPP(*pagina.lpp);
    if (pagina.fonte) engine.SetFonteTamanhoPadrao(*pagina.fonte);
}

QString RemoveQuebras(const QString& linha) {
    QString resultado = linha;
    // The trimmed length bounds the loop, so breaks that close the text survive: AB CR LF CD CR LF
    // has 8 characters, 6 once trimmed, so the breaks at 2 and 3 become blanks and those at 6 and
    // 7 stay. The text keeps its length.
    const qsizetype n = std::min(resultado.size(), linha.trimmed().size());
    for (qsizetype i = 0; i < n; ++i)
        if (resultado[i] == QChar('\r') || resultado[i] == QChar('\n'))
            resultado[i] = QChar(' ');
    return resultado;
}

// Because of the inner join, a note whose company row is missing also counts as not found. Fields
// are read by position, so the select list and the indexes below have to change together.
std::optional<NotaCertificado> NotaParaCertificado(qint64 sequencialNotaSaida) {
    auto query = ne::core::ConsultaDataBase(QStringLiteral(
        "SELECT NOTA.NOTA_SAIDA, NOTA.CODIGO_EMPRESA, EMP.RAZAO_SOCIAL, EMP.CIDADE || ' - ' || EMP.UF AS CIDADE "
        "FROM VORNA_MAT.NOTA_SAIDA NOTA JOIN VORNA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = NOTA.CODIGO_EMPRESA "
        "WHERE NOTA.SEQUENCIAL_NOTA_SAIDA = :NOTA"));
    query->ParamByName(u"NOTA").SetAsFloat(double(sequencialNotaSaida));
    query->Open();
    if (query->Eof())
        return std::nullopt;
    NotaCertificado nota;
    nota.sequencialNotaSaida = sequencialNotaSaida;
    nota.notaSaida = query->Fields(0).AsInteger();
    nota.codigoEmpresa = static_cast<int>(query->Fields(1).AsInteger());
    nota.nomeEmpresa = query->Fields(2).AsString();
    nota.cidadeEmpresa = query->Fields(3).AsString();
    return nota;
}

// The note is copied, but the engine is held by reference and has to outlive the form. The values
// set here are starting points: FormShow replaces series, degrees and copies when the company has
// a parameter row.
TF_Rel_Nota_Avulsa_Certificado_Inspecao::TF_Rel_Nota_Avulsa_Certificado_Inspecao(QWidget* owner,
                                                                                 const NotaCertificado& nota,
                                                                                 ne::report::ITextPrintEngine& engine)
    : TF_Print_Form(owner, QStringLiteral("F_Rel_Nota_Avulsa_Certificado_Inspecao")), nota_(nota), engine_(engine) {
    SetCaption(QStringLiteral("Parâmetros de Impressão do Certificado / Guia"));
    int y = 48;
    const auto rotulo = [&](const QString& nome, const QString& texto, int x, int top) {
        auto* r = new ui::Label(this, nome, texto);
        r->SetBounds(x, top + 3, 172, 17);
        return r;
    };
    const auto campo = [&](const QString& nome, const QString& texto, int largura) {
        rotulo(QStringLiteral("lbl") + nome, texto, 8, y);
        auto* e = new ui::Edit(this, nome);
        e->SetBounds(182, y, largura, 21);
        y += 26;
        return e;
    };
    edSerie = campo(QStringLiteral("edSerie"), QStringLiteral("Série"), 50);
    edSerie->SetText(QStringLiteral("1"));
    edGrau1 = campo(QStringLiteral("edGrau1"), QStringLiteral("Graus"), 50);
    edGrau1->SetText(QStringLiteral("0"));
    edGrau2 = new ui::Edit(this, QStringLiteral("edGrau2"));
    // campo has already moved y on, so y - 26 puts this box beside edGrau1: that one sits at 74, y
    // is then 100, and 100 - 26 is 74 again.
    edGrau2->SetBounds(238, y - 26, 100, 21);
    edGrau2->SetText(QStringLiteral("GRAUS"));
    rotulo(QStringLiteral("lblVias"), QStringLiteral("Vias"), 8, y);
    edVias = new ui::TNumEdit(this, QStringLiteral("edVias"));
    edVias->SetBounds(182, y, 50, 21);
    y += 26;
    AdrockDateTimeEdit3 = campo(QStringLiteral("AdrockDateTimeEdit3"), QStringLiteral("Hora Lacre"), 60);
    AdrockDateTimeEdit3->SetText(QTime::currentTime().toString(QStringLiteral("HH:mm")));
    edNumeroLacre = campo(QStringLiteral("edNumeroLacre"), QStringLiteral("Número Lacre"), 150);
    edMeioTransporte = campo(QStringLiteral("edMeioTransporte"), QStringLiteral("Meio Transporte"), 200);
    edPlaca = campo(QStringLiteral("edPlaca"), QStringLiteral("Placa"), 90);
    LblSIF = rotulo(QStringLiteral("LblSIF"), QStringLiteral("SIF"), 8, y);
    EdtSif = new ui::Edit(this, QStringLiteral("EdtSif"));
    EdtSif->SetBounds(182, y, 90, 21);
    y += 26;
    edtEstabelecimentoOrigem =
        campo(QStringLiteral("edtEstabelecimentoOrigem"), QStringLiteral("Estabelecimento de Origem"), 250);
    rotulo(QStringLiteral("lblObservacoes"), QStringLiteral("Observações"), 8, y);
    Memo1 = new ui::Memo(this, QStringLiteral("Memo1"));
    Memo1->SetBounds(182, y, 250, 50);
    y += 56;
    rgTipoDocumento = new ui::RadioGroup(this, QStringLiteral("rgTipoDocumento"), QStringLiteral("Tipo Documento"),
                                         {QStringLiteral("Guia Trânsito"), QStringLiteral("Certificado Sanitário")});
    rgTipoDocumento->SetBounds(8, y, 424, 58);
    rgTipoDocumento->SetColumns(2);
    // Nothing is preselected, so B_VisualizaClick can insist on a choice between the two
    // documents.
    rgTipoDocumento->SetItemIndex(-1);
    resize(442, y + 68);
    B_Visualiza->OnClick = [this] { B_VisualizaClick(B_Visualiza); };
    B_Imprime->OnClick = [this] { B_VisualizaClick(B_Imprime); };
}

// Defaulted here and not in the header, where Query is only forward declared: the unique_ptr
// members need the complete type to delete it.
TF_Rel_Nota_Avulsa_Certificado_Inspecao::~TF_Rel_Nota_Avulsa_Certificado_Inspecao() = default;

// Created on first use and left closed; B_VisualizaClick binds the note and opens it before a
// routine runs. The object lives as long as the form, so SQL text set on it carries over to later
// clicks.
ne::data::Query& TF_Rel_Nota_Avulsa_Certificado_Inspecao::Q_Relatorio() {
    if (!qRelatorio_)
        qRelatorio_ = ne::core::ConsultaDataBase(ConsultaItens(false));
    return *qRelatorio_;
}

ne::data::Query& TF_Rel_Nota_Avulsa_Certificado_Inspecao::Q_Verifica_Imprime_Dados() {
    if (!qVerifica_) {
        qVerifica_ = ne::core::ConsultaDataBase(QStringLiteral(
            "SELECT IMPRIME_DADOS_CERTIFICADO, CODIGO_EMPRESA FROM VORNA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
        qVerifica_->ParamByName(u"CODIGO_EMPRESA").SetAsInteger(nota_.codigoEmpresa);
    }
    // Reopened only if found closed, so the flags read in FormShow serve the later prints too.
    if (!qVerifica_->Active())
        qVerifica_->Open();
    return *qVerifica_;
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::FormShow() {
    TF_Print_Form::FormShow();
    Q_Verifica_Imprime_Dados();
    auto parametros = ne::core::ConsultaDataBase(QStringLiteral(
        "SELECT /*PRG 6005*/ NVL(SERIE_CERTIFICADO, '1') SERIE, NVL(GRAUS_CERTIFICADO, '0') GRAUS, "
        "NVL(VIAS_CERTIFICADO, 3) VIAS, INFORMAR_NUMERO_SIF FROM VORNA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    parametros->ParamByName(u"CODIGO_EMPRESA").SetAsInteger(nota_.codigoEmpresa);
    parametros->Open();
    // Without a parameter row the constructor's series 1 and degrees 0 remain and edVias is left
    // alone. With one, NVL turns null columns into '1', '0' and 3.
    if (!parametros->Eof()) {
        edSerie->SetText(parametros->FieldByName(u"SERIE").AsString());
        edGrau1->SetText(parametros->FieldByName(u"GRAUS").AsString());
        edVias->SetValue(parametros->FieldByName(u"VIAS").AsFloat());
    }
    const bool informaSif = !parametros->Eof() && parametros->FieldByName(u"INFORMAR_NUMERO_SIF").AsInteger() == 1;
    // Cleared before the switch is applied, so a hidden box hands an empty sif to LeParametros and
    // not an old value.
    EdtSif->SetText(QString());
    EdtSif->SetVisible(informaSif);
    LblSIF->SetVisible(informaSif);
    if (informaSif) {
        auto sif = ne::core::ConsultaDataBase(
            QStringLiteral("SELECT SIF FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
        sif->ParamByName(u"CODIGO_EMPRESA").SetAsInteger(ne::core::EmpresaAtual());
        sif->Open();
        EdtSif->SetText(sif->Eof() ? QString() : sif->Fields(0).AsString());
    }
}

// Takes a snapshot: routines get these values through Parametros() and not from the controls. The
// cast drops fractions, so 2.7 copies become 2. tipoDocumento is the radio index, 0 for the guide
// and 1 for the certificate.
ParametrosCertificado TF_Rel_Nota_Avulsa_Certificado_Inspecao::LeParametros() const {
    ParametrosCertificado p;
    p.serie = edSerie->Text();
    p.grau1 = edGrau1->Text();
    p.grau2 = edGrau2->Text();
    p.vias = static_cast<int>(edVias->Value());
    p.horaLacre = AdrockDateTimeEdit3->Text();
    p.observacoes = Memo1->Text();
    p.numeroLacre = edNumeroLacre->Text();
    p.meioTransporte = edMeioTransporte->Text();
    p.placa = edPlaca->Text();
    p.sif = EdtSif->Text();
    p.estabelecimentoOrigem = edtEstabelecimentoOrigem->Text();
    p.tipoDocumento = rgTipoDocumento->ItemIndex();
    return p;
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::B_VisualizaClick(QObject* sender) {
    if (rgTipoDocumento->ItemIndex() < 0) {
        ui::MessageDlg(QStringLiteral("Informe o tipo de Documento para imprimir!"), ui::mtInformation, ui::mbOK);
        return;
    }
    parametros_ = LeParametros();
    // Read for certificates too, since the guide setting alone decides which item list the form
    // uses.
    const QString guia = ne::core::LeConfiguracao(QStringLiteral("imprime_guia_transito")).toString().trimmed();
    // Ridgeton's guide lists the products with their inspection code, and so
    // does every document of the form from then on.
    if (guia == kRotinaRidgeton)
        Q_Relatorio().SQL().SetText(ConsultaItens(true));
    ne::data::Query& itens = Q_Relatorio();
    // Closed and reopened on each click, so the rows are read again and the cursor starts at the
    // first one, wherever the previous routine left it.
    itens.Close();
    itens.ParamByName(u"NOTA_SAIDA").SetAsFloat(double(nota_.sequencialNotaSaida));
    itens.Open();
    if (itens.Eof()) {
        ui::MessageDlg(QStringLiteral("Não há produtos para imprimir!"), ui::mtError, ui::mbOK);
        ne::Abort();
    }
    Q_Verifica_Imprime_Dados();
    engine_.SetOpcoesPreviewPreview(sender == B_Visualiza);
    const int tipo = parametros_.tipoDocumento;
    // ImprimeRotina reads the same setting with the same trim, so the page chosen here belongs to
    // the routine that runs.
    const QString rotina = tipo == 0 ? guia
                                     : ne::core::LeConfiguracao(QStringLiteral("imprime_certificado_inspecao")).toString().trimmed();
    // Has to come before AplicaPagina, since the selvacre page depends on the result. The ombrette
    // page does not, but its routine can read the value from campos. Other routines skip the query
    // and leave the field as it was.
    if (tipo == 0 && (rotina == QLatin1String("ex_impressao_guia_transito_selvacre") ||
                      rotina == QLatin1String("ex_impressao_guia_transito_ombrette")))
        campos.layout_comestivel = VerificaProdutoComestivelNaoComestivel();
    AplicaPagina(PaginaDoCertificado(tipo, rotina, campos.layout_comestivel), engine_);
    engine_.Abrir();
    try {
        if (tipo == 0)
            ImprimeRotina(QStringLiteral("imprime_guia_transito"),
                          QStringLiteral("Não foi possível executar a impressão da(s) guia(s) de transito!"));
        else
            ImprimeRotina(QStringLiteral("imprime_certificado_inspecao"),
                          QStringLiteral("Não foi possível executar a impressão do(s) certificado(s) sanitário!"));
    } catch (...) {
        // A routine that fails leaves no half page behind.
        engine_.Abortar();
        throw;
    }
    engine_.Fechar();
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeRotina(const QString& coluna, const QString& mensagem) {
    const QString nome = ne::core::LeConfiguracao(coluna).toString().trimmed();
    const RotinaCertificado rotina = nome.isEmpty() ? RotinaCertificado() : RotinaCertificadoDeNome(nome);
    // A blank setting and an unregistered name end alike, in the message. No exception is raised
    // for them, so the caller goes on to engine_.Fechar() and not to Abortar().
    if (!rotina) {
        ui::MessageDlg(mensagem, ui::mtError, ui::mbOK);
        return;
    }
    // The context is a private base, so this conversion works only inside the class; the routine
    // receives the interface and not the form.
    rotina(*this);
}

// The Fim fields follow the current row on each call, while the comparison is made once, on the
// first, so the routine has to fill the Ini fields before that. Both pairs must differ: consignee
// A against B with the same destination leaves ImprimeDiversos false; A against B together with
// destination X against Y sets it.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::VerificaDiversos() {
    ne::data::Query& itens = Q_Relatorio();
    campos.Consignatario_Fim = itens.FieldByName(u"CONSIGNATARIO").AsString();
    campos.Destino_Fim = itens.FieldByName(u"DESTINO").AsString();
    if (!campos.ChecouDiversos) {
        campos.ImprimeDiversos =
            campos.Consignatario_Ini != campos.Consignatario_Fim && campos.Destino_Ini != campos.Destino_Fim;
        campos.ChecouDiversos = true;
    }
}

// Takes the first COMESTIVEL value found, null counting as 0. The inner join to PRODUTO passes
// over items without a registered product, so a note made up only of those ends in the message,
// although ConsultaItens would list them.
int TF_Rel_Nota_Avulsa_Certificado_Inspecao::VerificaProdutoComestivelNaoComestivel() {
    // By the note's key: a number repeats across companies and series.
    auto query = ne::core::ConsultaDataBase(QStringLiteral(
        "SELECT /*PRG#8939*/ DISTINCT NVL(PROD.COMESTIVEL, 0) FROM VORNA_MAT.NOTA_SAIDA NOTA, "
        "VORNA_MAT.ITEM_NOTA_SERVICO ITEM, VORNA_VEN.PRODUTO PROD WHERE ITEM.SEQUENCIAL_NOTA_SAIDA = NOTA.SEQUENCIAL_NOTA_SAIDA "
        "AND PROD.CODIGO_PRODUTO = ITEM.CODIGO_PRODUTO AND NOTA.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA"));
    query->ParamByName(u"SEQUENCIAL_NOTA_SAIDA").SetAsFloat(double(nota_.sequencialNotaSaida));
    query->Open();
    if (query->Eof()) {
        ui::MessageDlg(QStringLiteral("Não há produtos para imprimir!"), ui::mtError, ui::mbOK);
        ne::Abort();
    }
    return static_cast<int>(query->Fields(0).AsInteger());
}

// Gathers the closing block's data from the item row the cursor stands on, the typed parameters,
// the note, campos and the configuration. The routine must have added up Total_Peso and
// Total_Quantidade and called VerificaDiversos beforehand, as nothing here computes them.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotais(BlocoFechamento bloco) {
    ne::data::Query& itens = Q_Relatorio();
    DadosFechamento d;
    d.notas = itens.FieldByName(u"NOTAS").AsString();
    d.serie = parametros_.serie;
    d.totalPeso = campos.Total_Peso;
    d.totalQuantidade = campos.Total_Quantidade;
    d.grau1 = parametros_.grau1;
    d.grau2 = parametros_.grau2;
    d.pontoEmbarque = itens.FieldByName(u"PONTO_EMBARQUE").AsString();
    d.remetente = itens.FieldByName(u"REMETENTE").AsString();
    d.embarcador = itens.FieldByName(u"EMBARCADOR").AsString();
    d.estabelecimentoOrigem = itens.FieldByName(u"ESTABELECIMENTO_ORIGEM").AsString();
    d.sif = parametros_.sif;
    d.estabelecimentoDigitado = parametros_.estabelecimentoOrigem;
    d.cidadeEmpresa = nota_.cidadeEmpresa;
    d.nomeEmpresa = nota_.nomeEmpresa;
    d.imprimeDiversos = campos.ImprimeDiversos;
    d.consignatarioIni = campos.Consignatario_Ini;
    d.destino = itens.FieldByName(u"DESTINO").AsString();
    d.meioTransporte = parametros_.meioTransporte;
    d.horaLacre = parametros_.horaLacre;
    d.numeroLacre = parametros_.numeroLacre;
    d.vias = parametros_.vias;
    d.cidade = itens.FieldByName(u"CIDADE").AsString();
    d.hoje = QDate::currentDate();
    // The item list with SIF codes lacks this column; d.emissao then keeps its default.
    if (ne::data::Field* emissao = itens.FindField(QStringLiteral("DATA_EMISSAO")))
        d.emissao = emissao->AsDateTime().date();
    d.dadosLigados = Q_Verifica_Imprime_Dados().FieldByName(u"IMPRIME_DADOS_CERTIFICADO").AsInteger() == 1;
    d.metodoC = ne::core::LeConfiguracao(QStringLiteral("calculo_faturamento")).toString() == QLatin1String("METODO_C");
    // Read at the moment of the call, so a routine can shift a block by changing Col() just before
    // asking for it.
    d.col = col_;
    ImprimeFechamento(bloco, d, engine_);
}

} // namespace ne::printing

namespace ne::printing {
namespace {

// Both hosts call this before they build the engine and the form, so a missing note raises with no
// print job begun.
NotaCertificado NotaExistente(double sequencialNotaSaida) {
    const std::optional<NotaCertificado> nota = NotaParaCertificado(static_cast<qint64>(sequencialNotaSaida));
    if (!nota)
        throw std::runtime_error(
            QStringLiteral("Nota de saída %1 não encontrada.").arg(qint64(sequencialNotaSaida)).toStdString());
    return *nota;
}

// The host's "report certificado": the form without a window, its engine
// keeping the page for the journal.
class CertificadoSemTela final : public ne::core::ICertificadoSanitario {
public:
    // Returns the page count, or 0 when no job was closed or the journal is empty; in that case
    // nothing is saved to diario.
    int Imprime(double sequencialNotaSaida, int tipo, const QString& diario) override {
        const NotaCertificado nota = NotaExistente(sequencialNotaSaida);
        ne::report::TextPrintEngine motor;
        motor.PrintToPrinter = false;
        auto form = ui::MakeForm<TF_Rel_Nota_Avulsa_Certificado_Inspecao>(nullptr, nota, motor);
        // Called by hand, as no window is shown; it loads the company's series, degrees, copies
        // and SIF, which the click then picks up.
        form->FormShow();
        // A tipo other than 0 becomes the certificate. The index has to be set before the click,
        // which would otherwise stop at the request for a document type.
        form->rgTipoDocumento->SetItemIndex(tipo == 0 ? 0 : 1);
        form->B_VisualizaClick(form->B_Imprime);
        if (motor.ClosedJobs() == 0 || motor.Journal().empty())
            return 0;
        motor.SaveJournal(diario);
        return motor.PageCount();
    }
};

const ne::core::RoadRegistration<ne::core::ICertificadoSanitario> kCertificadoSemTela(
    std::make_shared<CertificadoSemTela>());

// The managers' "Certificados": the form itself, printing on the printer.
class CertificadoComTela final : public ne::core::IDialogoCertificadoSanitario {
public:
    void Abre(QWidget* dono, double sequencialNotaSaida) override {
        const NotaCertificado nota = NotaExistente(sequencialNotaSaida);
        // Declared before the form and therefore destroyed after it, which the form's reference to
        // the engine requires. One engine serves all the prints made while the dialog is open.
        ne::report::TextPrintEngine motor;
        auto form = ui::MakeForm<TF_Rel_Nota_Avulsa_Certificado_Inspecao>(dono, nota, motor);
        form->ShowModal();
    }
};

const ne::core::RoadRegistration<ne::core::IDialogoCertificadoSanitario> kCertificadoComTela(
    std::make_shared<CertificadoComTela>());

} // namespace
} // namespace ne::printing
