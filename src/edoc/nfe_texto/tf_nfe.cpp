#include "edoc/nfe_texto/tf_nfe.h"

#include "core/data_module.h"
#include "core/road_registry.h"
#include "core/u_vorna_db.h"
#include "edoc/nfe_texto/fontes_nfe.h"
#include "edoc/nfe_texto/registros_nfe_texto.h"
#include "edoc/nfe_texto/relatorio_conferencia.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/report/preview.h"
#include "platform/ui/application.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QUrl>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace ne::edoc::nfe_texto {
namespace {

const QString kCR = QStringLiteral("\r");
const int kListaNotas = 1;
const int kListaIdsNFe = 2;

data::Database& Banco()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("texto NF-e"));
}

// A step's failure as the user reads it: the step, then the database's own
// message.
template <class Passo>
auto Etapa(const QString& prefixo, Passo&& passo) -> decltype(passo())
{
    try {
        return passo();
    } catch (const std::exception& e) {
        throw std::runtime_error((prefixo + kCR + QString::fromUtf8(e.what())).toStdString());
    }
}

QString Texto(const QVariant& valor)
{
    if (valor.isNull())
        return {};
    if (valor.typeId() == QMetaType::Double) {
        const double numero = valor.toDouble();
        if (std::floor(numero) == numero && std::fabs(numero) < 1e15)
            return QString::number(qint64(numero));
    }
    return valor.toString();
}

std::vector<LinhaNFe> Linhas(const QString& sql, const data::Params& params)
{
    std::unique_ptr<data::Cursor> cursor = Banco().OpenQuery(sql, params);
    std::vector<QString> nomes;
    for (const data::ColumnInfo& coluna : cursor->Columns())
        nomes.push_back(coluna.name);
    std::vector<LinhaNFe> linhas;
    std::vector<QVariant> valores;
    std::vector<QString> textos;
    while (cursor->Fetch(valores)) {
        textos.clear();
        for (const QVariant& valor : valores)
            textos.push_back(Texto(valor));
        linhas.push_back(LinhaDeColunas(nomes, textos));
    }
    return linhas;
}

data::Params ParametroNota(double chave)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("SEQUENCIAL_NOTA")).SetAsFloat(chave);
    return params;
}

struct ParametrosEmissao {
    QString pasta;
    int ambiente = 0;
    int tipoEmissor = 0;
    QString ipEmissor, portaEmissor;
    bool imprimeConferencia = false;
};

ParametrosEmissao LeParametrosEmissao()
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(core::EmpresaAtual());
    const std::vector<QVariant> linha = Banco().SelectRow(
        QStringLiteral("SELECT PASTA_DESTINO_NFE, IDENTIFICACAO_AMBIENTE_NFE, TIPO_EMISSOR, IP_NFE, PORTA_NFE, "
                       "IMPRIME_DANFE_CONFERENCIA FROM VORNA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA"),
        params);
    ParametrosEmissao p;
    if (linha.empty())
        return p;
    p.pasta = linha[0].toString().trimmed();
    p.ambiente = linha[1].toInt();
    p.tipoEmissor = linha[2].toInt();
    p.ipEmissor = linha[3].toString().trimmed();
    p.portaEmissor = linha[4].toString().trimmed();
    p.imprimeConferencia = linha[5].toInt() == 1;
    return p;
}

// The note's text replaces what an earlier emission stored; committed at
// once unless the caller has a transaction of its own open. Exit notes keep
// their texts apart from entry notes.
void GravaTextoNota(double chave, const QString& nfe, bool notaSaida)
{
    data::Database& db = Banco();
    db.InOneTransaction([&] {
        data::Params params = ParametroNota(chave);
        params.CreateParam(data::ftMemo, QStringLiteral("NFE")).SetAsString(nfe);
        const long long alteradas = db.ExecSQL(
            notaSaida ? QStringLiteral("UPDATE VORNA_MAT.ARQUIVO_TEXTO_NFE SET NFE = :NFE, DATA_CRIACAO = SYSDATE, "
                                       "USUARIO_CRIACAO = USER WHERE SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA")
                      : QStringLiteral("UPDATE VORNA_MAT.ARQUIVO_TEXTO_NFE_ENTRADA SET NFE = :NFE, DATA_CRIACAO = SYSDATE, "
                                       "USUARIO_CRIACAO = USER WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA"),
            params);
        if (alteradas == 0)
            db.ExecSQL(notaSaida ? QStringLiteral("INSERT INTO VORNA_MAT.ARQUIVO_TEXTO_NFE (SEQUENCIAL_NOTA_SAIDA, NFE, "
                                                  "DATA_CRIACAO, USUARIO_CRIACAO) "
                                                  "VALUES (:SEQUENCIAL_NOTA, :NFE, SYSDATE, USER)")
                                 : QStringLiteral("INSERT INTO VORNA_MAT.ARQUIVO_TEXTO_NFE_ENTRADA "
                                                  "(SEQUENCIAL_NOTA_ENTRADA, NFE, DATA_CRIACAO, USUARIO_CRIACAO) "
                                                  "VALUES (:SEQUENCIAL_NOTA, :NFE, SYSDATE, USER)"),
                       params);
    });
}

// A customer's return is issued under the company's registration as
// substitute taxpayer, which the database works out for the NF-e of the
// entry note; it is written on the NF-e and committed unless the caller has a
// transaction of its own open. An NF-e without entry note keeps what it had.
void AtualizaInscricaoSubstituto(double idNotaFiscal)
{
    data::Database& db = Banco();
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(idNotaFiscal);
    const std::vector<QVariant> linha = db.SelectRow(
        QStringLiteral("SELECT VORNA_MAT.PKG_NOTA_ENTRADA.BUSCA_INSCRICAO(:ID_NOTA_FISCAL) FROM VORNA_MAT.NOTA_ENTRADA "
                       "WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
        params);
    if (linha.empty())
        return;
    db.InOneTransaction([&] {
        params.CreateParam(data::ftString, QStringLiteral("INSCRICAO")).SetValue(linha[0]);
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET INSCRICAO_SUBST_TRIBUTARIO = :INSCRICAO "
                                  "WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
                   params);
    });
}

// Characters a file name cannot hold.
QString NomeDeArquivoSeguro(QString texto)
{
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        texto.remove(c);
    return texto;
}

// The file of the emitter program in its code page; returns its path. A
// file that cannot be made fails with the system's own message.
QString GravaArquivo(const QString& pasta, const QString& nome, const QString& texto)
{
    const QString caminho = QDir(pasta).filePath(nome);
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(arquivo.errorString().toStdString());
    const QByteArray bytes = TextoWindows1252(texto);
    if (arquivo.write(bytes) != bytes.size() || !arquivo.flush())
        throw std::runtime_error((QStringLiteral(" - Erro ao salvar o arquivo: ") + nome + kCR +
                                  QStringLiteral("Verifique se o caminho ") + pasta + QStringLiteral(" está acessível.") +
                                  kCR + arquivo.errorString())
                                     .toStdString());
    return caminho;
}

// The page of the web emitter, built as an address from its host and port;
// an invalid one gives an empty address rather than whatever the columns
// would open.
QUrl EnderecoEmissor(const QString& host, const QString& porta)
{
    bool portaValida = false;
    const int numero = porta.toInt(&portaValida);
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host, QUrl::StrictMode);
    url.setPort(portaValida && numero > 0 && numero < 65536 ? numero : -1);
    url.setPath(QStringLiteral("/vorna-nfe/"));
    if (host.isEmpty() || url.host().isEmpty() || url.port() < 0 || !url.isValid())
        return {};
    return url;
}

const int kMaximoObservacoes = 4344;

// The remarks that name the notes this one refers to, after its own: a
// customer return names the exit notes it takes back, a standalone note the
// note it complements or the cattle purchases it returns animals of, each
// in its own words.
QString ObservacoesReferencias(const QString& tpnf, const QString& observacoes,
                               const std::vector<LinhaNFe>& referenciadas)
{
    if (referenciadas.empty())
        return observacoes;
    QString titulo;
    const QString tipo = referenciadas.front().value(QStringLiteral("TIPO")).trimmed();
    if (tpnf == u"DS")
        titulo = QStringLiteral("Entrada devolução referente a:");
    else if (tpnf == u"A" && tipo == u"D")
        titulo = QStringLiteral("Saída devolução referente a:");
    else if (tipo == u"C")
        titulo = QStringLiteral("Nota Complementar referente a:");
    if (tpnf == u"DS" || tpnf == u"A")
        for (const LinhaNFe& referenciada : referenciadas)
            titulo += referenciada.value(QStringLiteral("OBSERVACAO"));
    return (observacoes.trimmed() + u' ' + titulo.trimmed()).trimmed().left(kMaximoObservacoes);
}

// The remarks the tax rules add to the note's own, each followed by a blank.
QString InformacoesAdicionais(const QString& sql, const LinhaNFe& cabecalho, const QString& tpnf)
{
    data::Params params = ParametroNota(cabecalho.value(QStringLiteral("SEQUENCIAL_NOTA")).toDouble());
    params.CreateParam(data::ftFloat, QStringLiteral("CODIGO_EMPRESA"))
        .SetAsFloat(cabecalho.value(QStringLiteral("CODIGO_EMPRESA")).toDouble());
    params.CreateParam(data::ftString, QStringLiteral("TPNF")).SetAsString(tpnf);
    QString observacoes;
    for (const LinhaNFe& linha : Linhas(sql, params))
        observacoes += linha.value(QStringLiteral("OBSERVACAO")) + u' ';
    return observacoes.left(kMaximoObservacoes);
}

QString NumeroNota(const QString& nNF)
{
    bool ok = false;
    const double numero = nNF.trimmed().toDouble(&ok);
    return ok ? QString::number(qint64(numero)) : nNF.trimmed();
}

// The kind's sources, once the request is one this module writes: at most
// 200 keys, no more asked for than given, a kind it knows.
FontesTipoNFe FontesDoPedido(const std::vector<double>& nronf, int count, const QString& tpnf)
{
    if (count > TF_NFe::kMaximoNotas)
        throw std::runtime_error(QStringLiteral("No máximo %1 notas por vez: foram pedidas %2.")
                                     .arg(TF_NFe::kMaximoNotas)
                                     .arg(count)
                                     .toStdString());
    if (count > int(nronf.size()))
        throw std::runtime_error(QStringLiteral("Foram pedidas %1 notas, mas só %2 chaves foram dadas.")
                                     .arg(count)
                                     .arg(nronf.size())
                                     .toStdString());
    const std::optional<FontesTipoNFe> fontes = FontesDoTipo(tpnf);
    if (!fontes)
        throw core::EFuncaoIndisponivel(QStringLiteral("texto NF-e do tipo ") + tpnf);
    return *fontes;
}

const QString kErroSelecao = QStringLiteral(" - Erro ao selecionar os dados da(s) nota(s): ");

// The requested notes the kind lists, as the list of notes without text
// names them; each key also goes to the list the headers are read by.
std::vector<NotaSemTexto> NotasPedidas(const FontesTipoNFe& fontes, const std::vector<double>& nronf, int count)
{
    std::vector<NotaSemTexto> pedidas;
    Etapa(kErroSelecao, [&] {
        core::LimpaClausulaIn(kListaNotas);
        for (int i = 0; i < count; ++i) {
            core::InsereClausulaIn(kListaNotas, nronf[size_t(i)]);
            const std::vector<LinhaNFe> linha = Linhas(fontes.listagem, ParametroNota(nronf[size_t(i)]));
            if (!linha.empty())
                pedidas.push_back({QString::number(qint64(nronf[size_t(i)])),
                                   QStringLiteral("Nota: ") + linha.front().value(QStringLiteral("NOTA")),
                                   QStringLiteral("Série: ") + linha.front().value(QStringLiteral("SERIE")),
                                   QStringLiteral("Destinatário: ") + linha.front().value(QStringLiteral("DESTINATARIO"))});
        }
    });
    return pedidas;
}

std::vector<LinhaNFe> Cabecalhos(const FontesTipoNFe& fontes)
{
    return Etapa(kErroSelecao, [&] {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("CHAVE_LISTA")).SetAsFloat(kListaNotas);
        return Linhas(fontes.cabecalho, params);
    });
}

// What one call wrote: the notes with a text, the refusals of the others,
// the file's text and the range of numbers and load list its name carries.
struct Lote {
    QSet<QString> escritas;
    QHash<QString, QString> recusas;
    QString texto;
    qint64 menor = 999999999;
    qint64 maior = 0;
    QString romaneio;  // the load list of the last sales invoice
};

// A note as its text is made from: its header under its number, the
// remarks the rules and the referred notes add, its items and its bills.
NotaNFeTexto LeNota(const LinhaNFe& cabecalho, const FontesTipoNFe& fontes, const QString& tpnf,
                    const QString& numeroNota)
{
    const QString chave = cabecalho.value(QStringLiteral("SEQUENCIAL_NOTA"));
    NotaNFeTexto nota;
    nota.cabecalho = cabecalho;
    nota.numeroNota = numeroNota;
    nota.venda = fontes.venda;
    if (!fontes.informacoesAdicionais.isEmpty())
        nota.observacoesExtras = Etapa(QStringLiteral(" - Erro ao selecionar as informações adicionais da nota: "), [&] {
            return InformacoesAdicionais(fontes.informacoesAdicionais, cabecalho, tpnf);
        });
    if (!fontes.referenciadas.isEmpty()) {
        nota.referenciadas = Etapa(QStringLiteral(" - Erro ao selecionar os dados da(s) nota(s) referenciada(s): "),
                                   [&] { return Linhas(fontes.referenciadas, ParametroNota(chave.toDouble())); });
        nota.observacoesExtras = ObservacoesReferencias(tpnf, nota.observacoesExtras, nota.referenciadas);
    }
    nota.itens = Etapa(QStringLiteral(" - Erro ao selecionar os dados do(s) item(ns) da nota: "),
                       [&] { return Linhas(fontes.itens, ParametroNota(chave.toDouble())); });
    if (!fontes.titulos.isEmpty()) {
        nota.cobranca = true;
        nota.titulos = Etapa(QStringLiteral(" - Erro ao selecionar as informações do(s) título(s): "),
                             [&] { return Linhas(fontes.titulos, ParametroNota(chave.toDouble())); });
        // The bill is numbered as the note is written.
        for (LinhaNFe& titulo : nota.titulos)
            titulo.insert(QStringLiteral("NFAT"), nota.numeroNota);
    }
    return nota;
}

// One note's text, stored as the note's own and added to the file; a
// refused note keeps its reason for the list of notes without text.
void EscreveNota(Lote& lote, int& escritas, const LinhaNFe& cabecalho, const FontesTipoNFe& fontes,
                 const QString& tpnf, double& nfini, int ambiente)
{
    const QString chave = cabecalho.value(QStringLiteral("SEQUENCIAL_NOTA"));
    QString numeroNota = NumeroNota(cabecalho.value(QStringLiteral("NNF")));
    // Sales invoices tried out in homologation take numbers of their own
    // from the first one asked for.
    if (fontes.venda && nfini > -1 && ambiente == 2) {
        numeroNota = QString::number(qint64(nfini));
        nfini += 1;
    }
    if (fontes.venda)
        lote.romaneio = cabecalho.value(QStringLiteral("SEQUENCIAL_ROMANEIO")).trimmed();
    const TextoNota texto = MontaTextoNota(LeNota(cabecalho, fontes, tpnf, numeroNota));
    if (texto.Recusada()) {
        lote.recusas.insert(chave, texto.recusa);
        return;
    }
    Etapa(QStringLiteral(" - Erro ao registro de log: "),
          [&] { GravaTextoNota(chave.toDouble(), LinhaAbertura(1) + texto.texto, fontes.notaSaida); });
    lote.escritas.insert(chave);
    ++escritas;
    lote.menor = std::min(lote.menor, numeroNota.toLongLong());
    lote.maior = std::max(lote.maior, numeroNota.toLongLong());
    lote.texto += texto.texto;
}

// The file's name: the range of numbers, the user, the server's time and
// the load list of a sales invoice.
QString NomeDoArquivo(const Lote& lote)
{
    return QStringLiteral("NFe_") + QString::number(lote.menor) + u'-' + QString::number(lote.maior) + u'_' +
           NomeDeArquivoSeguro(core::UsuarioAtual()) + u'_' +
           core::DataHoraServidor().toString(QStringLiteral("ddMMyyyyHHmmss")) +
           (lote.romaneio.isEmpty() ? QString()
                                    : NomeDeArquivoSeguro(QStringLiteral("(Romaneio_") + lote.romaneio + u')')) +
           QStringLiteral(".txt");
}

// The requested notes that got no text, each with its refusal when it had one.
std::vector<NotaSemTexto> SemTexto(std::vector<NotaSemTexto> pedidas, const Lote& lote)
{
    std::vector<NotaSemTexto> semTexto;
    for (NotaSemTexto& pedida : pedidas) {
        if (lote.escritas.contains(pedida.chave))
            continue;
        const auto recusa = lote.recusas.constFind(pedida.chave);
        if (recusa != lote.recusas.cend())
            pedida.destinatario += QStringLiteral(" (") + *recusa + u')';
        semTexto.push_back(pedida);
    }
    return semTexto;
}

} // namespace

TF_NFe::TF_NFe(QWidget* owner, ui::PromptService& prompts) : ui::Form(owner, QStringLiteral("F_NFe")), prompts_(prompts)
{
    SetCaption(QStringLiteral(" Nota Fiscal Eletrônica"));
    SetPosition(ui::FormPosition::ScreenCenter);
    SetBorderStyle(ui::FormBorderStyle::Dialog);
    SetClientSize(360, 130);
    lblBuscandoNFs = new ui::Label(this, QStringLiteral("lblBuscandoNFs"),
                                   QStringLiteral("Buscando dados das Notas Fiscais"));
    lblBuscandoNFs->SetBounds(16, 12, 330, 17);
    lblMontandoNFe = new ui::Label(this, QStringLiteral("lblMontandoNFe"),
                                   QStringLiteral("Montando estrutura do arquivo NFe"));
    lblMontandoNFe->SetBounds(16, 36, 330, 17);
    lblGravandoNFe = new ui::Label(this, QStringLiteral("lblGravandoNFe"), QStringLiteral("Gravando arquivo NFe"));
    lblGravandoNFe->SetBounds(16, 60, 330, 17);
    for (ui::Label* rotulo : {lblBuscandoNFs, lblMontandoNFe, lblGravandoNFe})
        rotulo->SetVisible(false);
    GaugeProgressao = new ui::ProgressBar(this, QStringLiteral("GaugeProgressao"));
    GaugeProgressao->SetBounds(16, 92, 328, 20);
}

void TF_NFe::gerarNFe(const std::vector<double>& nronf, int count, const QString& tpnf, double nfini,
                      int funcaoEmissor)
{
    arquivoGerado_.clear();
    notasSemTexto_.clear();
    notasEscritas_ = 0;
    const FontesTipoNFe fontes = FontesDoPedido(nronf, count, tpnf);
    count = std::max(count, 0);
    IniciaProgresso(count);

    const ParametrosEmissao parametros = LeParametrosEmissao();
    const std::vector<NotaSemTexto> pedidas = NotasPedidas(fontes, nronf, count);
    if (funcaoEmissor == 1)
        Show();
    PassaParaEtapa(nullptr, lblBuscandoNFs);
    const std::vector<LinhaNFe> notas = Cabecalhos(fontes);

    Lote lote;
    if (!notas.empty()) {
        PassaParaEtapa(lblBuscandoNFs, lblMontandoNFe);
        core::LimpaClausulaIn(kListaIdsNFe);
        for (const LinhaNFe& cabecalho : notas) {
            const QString idNota = cabecalho.value(QStringLiteral("ID_NOTA_FISCAL"));
            if (!idNota.isEmpty())
                core::InsereClausulaIn(kListaIdsNFe, idNota.toDouble());
            GaugeProgressao->StepIt();
            if (parametros.tipoEmissor == 2) {
                EscreveNota(lote, notasEscritas_, cabecalho, fontes, tpnf, nfini, parametros.ambiente);
                if (tpnf == u"DS" && !idNota.isEmpty())
                    AtualizaInscricaoSubstituto(idNota.toDouble());
            }
        }
        PassaParaEtapa(lblMontandoNFe, lblGravandoNFe);
    }

    if (parametros.tipoEmissor == 2 && notasEscritas_ > 0) {
        const QString nome = NomeDoArquivo(lote);
        arquivoGerado_ = GravaArquivo(parametros.pasta, nome, LinhaAbertura(notasEscritas_) + lote.texto);
        prompts_.Ask({.text = QStringLiteral("Arquivo ") + nome + QStringLiteral(" gerado com sucesso!") + kCR +
                              QStringLiteral("Salvo em: ") + parametros.pasta,
                      .icon = ui::mtInformation,
                      .buttons = ui::mbOK});
    }
    lblGravandoNFe->SetFontBold(false);

    if (parametros.tipoEmissor == 2) {
        notasSemTexto_ = SemTexto(pedidas, lote);
        if (!notasSemTexto_.empty())
            prompts_.ShowModal(
                QStringLiteral("Não foi gerado arquivo NF-e para a(s) nota(s) abaixo:"),
                [this] {
                    TF_NFe_Msg lista(this);
                    lista.preencher_grid(notasSemTexto_);
                    return lista.ShowModal();
                },
                ui::mrOk);
    }
    if (funcaoEmissor == 1 && parametros.imprimeConferencia)
        ConfereEmitidas(parametros.tipoEmissor == 1, parametros.ipEmissor, parametros.portaEmissor);
    Close();
    core::LimpaClausulaIn(kListaIdsNFe);
}

// The progress bar over the notes asked for, every step's label hidden.
void TF_NFe::IniciaProgresso(int count)
{
    GaugeProgressao->SetRange(0, std::max(count, 1));
    GaugeProgressao->SetPosition(0);
    lblBuscandoNFs->SetCaption(count < 2 ? QStringLiteral("Buscando dados da Nota Fiscal")
                                         : QStringLiteral("Buscando dados das Notas Fiscais"));
    for (ui::Label* rotulo : {lblBuscandoNFs, lblMontandoNFe, lblGravandoNFe})
        rotulo->SetVisible(false);
}

// The step done goes back to plain text; the next one shows in bold.
void TF_NFe::PassaParaEtapa(ui::Label* feita, ui::Label* proxima)
{
    if (feita)
        feita->SetFontBold(false);
    proxima->SetVisible(true);
    proxima->SetFontBold(true);
    ui::App().ProcessMessages();
}

void TF_NFe::ConfereEmitidas(bool emissorWeb, const QString& host, const QString& porta)
{
    RelatorioConferencia relatorio;
    prompts_.ShowModal(
        QStringLiteral("Conferência das NF-e emitidas"),
        [&] {
            ui::FormPtr<report::TF_Preview> previa(ui::Form::Create<report::TF_Preview>(this));
            previa->Execute(relatorio);
            return ui::mrOk;
        },
        ui::mrOk);
    data::Query& notas = relatorio.Q_Relatorio();
    notas.Close();
    notas.Open();
    if (!emissorWeb || notas.IsEmpty())
        return;
    if (prompts_.Ask({.text = QStringLiteral("NF-e(s) gerada(s) com sucesso!") + kCR +
                              QStringLiteral("Deseja transmití-la(s)?"),
                      .icon = ui::mtConfirmation,
                      .buttons = ui::mbYesNo,
                      .unattended = ui::mrNo}) != ui::mrYes)
        return;
    const QUrl endereco = EnderecoEmissor(host, porta);
    if (endereco.isEmpty()) {
        prompts_.Ask({.text = QStringLiteral("Endereço do emissor de NF-e inválido: ") + host + u':' + porta + kCR +
                              QStringLiteral("Verifique o IP e a porta do emissor nos parâmetros da empresa."),
                      .icon = ui::mtError,
                      .unattended = ui::mrOk});
        return;
    }
    if (AbreEndereco)
        AbreEndereco(endereco);
    else
        QDesktopServices::openUrl(endereco);
}

} // namespace ne::edoc::nfe_texto
