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
    const bool propria = !db.InTransaction();
    try {
        if (propria)
            db.StartTransaction();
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
        if (propria)
            db.Commit();
    } catch (...) {
        if (propria && db.InTransaction())
            db.Rollback();
        throw;
    }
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
    if (count > kMaximoNotas)
        throw std::runtime_error(QStringLiteral("No máximo %1 notas por vez: foram pedidas %2.")
                                     .arg(kMaximoNotas)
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
    count = std::max(count, 0);

    GaugeProgressao->SetRange(0, std::max(count, 1));
    GaugeProgressao->SetPosition(0);
    lblBuscandoNFs->SetCaption(count < 2 ? QStringLiteral("Buscando dados da Nota Fiscal")
                                         : QStringLiteral("Buscando dados das Notas Fiscais"));
    for (ui::Label* rotulo : {lblBuscandoNFs, lblMontandoNFe, lblGravandoNFe})
        rotulo->SetVisible(false);

    const ParametrosEmissao parametros = LeParametrosEmissao();
    std::vector<NotaSemTexto> pedidas;
    Etapa(QStringLiteral(" - Erro ao selecionar os dados da(s) nota(s): "), [&] {
        core::LimpaClausulaIn(kListaNotas);
        for (int i = 0; i < count; ++i) {
            core::InsereClausulaIn(kListaNotas, nronf[size_t(i)]);
            const std::vector<LinhaNFe> linha = Linhas(fontes->listagem, ParametroNota(nronf[size_t(i)]));
            if (!linha.empty())
                pedidas.push_back({QString::number(qint64(nronf[size_t(i)])),
                                   QStringLiteral("Nota: ") + linha.front().value(QStringLiteral("NOTA")),
                                   QStringLiteral("Série: ") + linha.front().value(QStringLiteral("SERIE")),
                                   QStringLiteral("Destinatário: ") + linha.front().value(QStringLiteral("DESTINATARIO"))});
        }
    });

    if (funcaoEmissor == 1)
        Show();
    lblBuscandoNFs->SetVisible(true);
    lblBuscandoNFs->SetFontBold(true);
    ui::App().ProcessMessages();
    const std::vector<LinhaNFe> notas = Etapa(QStringLiteral(" - Erro ao selecionar os dados da(s) nota(s): "), [&] {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("CHAVE_LISTA")).SetAsFloat(kListaNotas);
        return Linhas(fontes->cabecalho, params);
    });

    QSet<QString> escritas;
    QHash<QString, QString> recusas;
    QString textoArquivo;
    qint64 menor = 999999999;
    qint64 maior = 0;
    QString romaneio;  // the load list of the last sales invoice, named in the file
    if (!notas.empty()) {
        lblBuscandoNFs->SetFontBold(false);
        lblMontandoNFe->SetVisible(true);
        lblMontandoNFe->SetFontBold(true);
        ui::App().ProcessMessages();
        core::LimpaClausulaIn(kListaIdsNFe);
        for (const LinhaNFe& cabecalho : notas) {
            const QString idNota = cabecalho.value(QStringLiteral("ID_NOTA_FISCAL"));
            if (!idNota.isEmpty())
                core::InsereClausulaIn(kListaIdsNFe, idNota.toDouble());
            GaugeProgressao->StepIt();
            if (parametros.tipoEmissor != 2)
                continue;
            const QString chave = cabecalho.value(QStringLiteral("SEQUENCIAL_NOTA"));
            NotaNFeTexto nota;
            nota.cabecalho = cabecalho;
            nota.numeroNota = NumeroNota(cabecalho.value(QStringLiteral("NNF")));
            nota.venda = fontes->venda;
            // Sales invoices tried out in homologation take numbers of their
            // own from the first one asked for.
            if (fontes->venda && nfini > -1 && parametros.ambiente == 2) {
                nota.numeroNota = QString::number(qint64(nfini));
                nfini += 1;
            }
            if (fontes->venda)
                romaneio = cabecalho.value(QStringLiteral("SEQUENCIAL_ROMANEIO")).trimmed();
            if (!fontes->informacoesAdicionais.isEmpty())
                nota.observacoesExtras =
                    Etapa(QStringLiteral(" - Erro ao selecionar as informações adicionais da nota: "), [&] {
                        return InformacoesAdicionais(fontes->informacoesAdicionais, cabecalho, tpnf);
                    });
            if (!fontes->referenciadas.isEmpty()) {
                nota.referenciadas =
                    Etapa(QStringLiteral(" - Erro ao selecionar os dados da(s) nota(s) referenciada(s): "),
                          [&] { return Linhas(fontes->referenciadas, ParametroNota(chave.toDouble())); });
                nota.observacoesExtras = ObservacoesReferencias(tpnf, nota.observacoesExtras, nota.referenciadas);
            }
            nota.itens = Etapa(QStringLiteral(" - Erro ao selecionar os dados do(s) item(ns) da nota: "),
                               [&] { return Linhas(fontes->itens, ParametroNota(chave.toDouble())); });
            if (!fontes->titulos.isEmpty()) {
                nota.cobranca = true;
                nota.titulos = Etapa(QStringLiteral(" - Erro ao selecionar as informações do(s) título(s): "),
                                     [&] { return Linhas(fontes->titulos, ParametroNota(chave.toDouble())); });
                // The bill is numbered as the note is written.
                for (LinhaNFe& titulo : nota.titulos)
                    titulo.insert(QStringLiteral("NFAT"), nota.numeroNota);
            }
            const TextoNota texto = MontaTextoNota(nota);
            if (texto.Recusada()) {
                recusas.insert(chave, texto.recusa);
                continue;
            }
            Etapa(QStringLiteral(" - Erro ao registro de log: "),
                  [&] { GravaTextoNota(chave.toDouble(), LinhaAbertura(1) + texto.texto, fontes->notaSaida); });
            escritas.insert(chave);
            ++notasEscritas_;
            menor = std::min(menor, nota.numeroNota.toLongLong());
            maior = std::max(maior, nota.numeroNota.toLongLong());
            textoArquivo += texto.texto;
        }
        lblMontandoNFe->SetFontBold(false);
        lblGravandoNFe->SetVisible(true);
        lblGravandoNFe->SetFontBold(true);
        ui::App().ProcessMessages();
    }

    if (parametros.tipoEmissor == 2 && notasEscritas_ > 0) {
        const QString nome = QStringLiteral("NFe_") + QString::number(menor) + u'-' + QString::number(maior) + u'_' +
                             NomeDeArquivoSeguro(core::UsuarioAtual()) + u'_' +
                             core::DataHoraServidor().toString(QStringLiteral("ddMMyyyyHHmmss")) +
                             (romaneio.isEmpty() ? QString()
                                                 : NomeDeArquivoSeguro(QStringLiteral("(Romaneio_") + romaneio + u')')) +
                             QStringLiteral(".txt");
        const QString caminho = GravaArquivo(parametros.pasta, nome, LinhaAbertura(notasEscritas_) + textoArquivo);
        arquivoGerado_ = caminho;
        prompts_.Ask({.text = QStringLiteral("Arquivo ") + nome + QStringLiteral(" gerado com sucesso!") + kCR +
                              QStringLiteral("Salvo em: ") + parametros.pasta,
                      .icon = ui::mtInformation,
                      .buttons = ui::mbOK});
    }
    lblGravandoNFe->SetFontBold(false);

    if (parametros.tipoEmissor == 2) {
        for (NotaSemTexto& pedida : pedidas) {
            if (escritas.contains(pedida.chave))
                continue;
            const auto recusa = recusas.constFind(pedida.chave);
            if (recusa != recusas.cend())
                pedida.destinatario += QStringLiteral(" (") + *recusa + u')';
            notasSemTexto_.push_back(pedida);
        }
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
