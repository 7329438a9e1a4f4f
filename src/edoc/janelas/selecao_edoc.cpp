/*
 * Walks a list or selection dataset row by row, either to rewrite its SEL ticks or to gather what
 * an operation needs and the messages that refuse it. The marking functions go through Remarca,
 * which asks a callback for each row's new tick. Remarca and ParaCadaMarcada hold a PassagemLista,
 * so the clerk's row and the controls come back when the walk ends. The checks that walk a
 * selection use ParaCada instead, which moves the cursor and does not bring it back; they write
 * nothing to the rows.
 */
#include "edoc/janelas/selecao_edoc.h"

#include "platform/data/dataset.h"
#include "platform/data/field.h"

#include <algorithm>
#include <functional>

namespace ne::edoc::janelas {
namespace {

// Keeps the controls quiet and the clerk's row where it was while a pass
// walks the list.
class PassagemLista {
public:
    explicit PassagemLista(data::DataSet& lista) : lista_(lista)
    {
        // A row still being edited is posted first, so a tick the clerk has just changed is part
        // of what the pass reads.
        if (lista_.State() == data::dsEdit || lista_.State() == data::dsInsert)
            lista_.Post();
        volta_ = lista_.RecNo();
        lista_.DisableControls();
    }
    ~PassagemLista()
    {
        // The list may have become shorter during the pass: a remembered row 10 with 8 rows left
        // lands on row 8. An empty list, or a position that was not a real row, is left where it
        // is.
        if (volta_ > 0 && !lista_.IsEmpty())
            lista_.SetRecNo(std::min(volta_, lista_.RecordCount()));
        // Enabled only after the row is back, so the controls do not follow the cursor's jump.
        lista_.EnableControls();
    }
    // A copy's destructor would move the row and enable the controls a second time.
    PassagemLista(const PassagemLista&) = delete;
    PassagemLista& operator=(const PassagemLista&) = delete;

private:
    data::DataSet& lista_;
    int volta_ = 0;
};

// Answers how many rows it walked.
int Remarca(data::DataSet& lista, const std::function<int(int linha, int antes)>& marca)
{
    // Tested before the guard exists, so a closed or empty list is not touched at all and counts 0
    // rows.
    if (!lista.Active() || lista.IsEmpty())
        return 0;
    const PassagemLista passagem(lista);
    int linha = 0;
    // The row number grows in the loop header, so rows skipped by the continue below are counted
    // too. The answer is therefore rows walked, not rows changed.
    for (lista.First(); !lista.Eof(); lista.Next(), ++linha) {
        data::Field& sel = lista.FieldByName(u"SEL");
        const int antes = sel.IsNull() ? 0 : int(sel.AsInteger());
        const int depois = marca(linha, antes);
        // Rows already holding the wanted value are spared an Edit and Post. A null SEL reads as 0
        // but is still written when the answer is 0, so it becomes an explicit 0.
        if (depois == antes && !sel.IsNull())
            continue;
        lista.Edit();
        lista.FieldByName(u"SEL").SetValue(depois);
        lista.Post();
    }
    return linha;
}

QString Texto(const data::DataSet& d, QStringView coluna)
{
    // A column the dataset lacks reads as empty text, which lets the same check run over lists
    // with different columns.
    const data::Field* f = d.FindField(coluna);
    return f ? f->AsString().trimmed() : QString();
}

double Numero(const data::DataSet& d, QStringView coluna)
{
    // A missing column and a null value both read as 0, so such a SEL counts as not ticked.
    const data::Field* f = d.FindField(coluna);
    return f && !f->IsNull() ? f->AsFloat() : 0;
}

// Walks the selection from its first row.
void ParaCada(data::DataSet& selecao, const std::function<void()>& passo)
{
    // A closed dataset runs no step, which leaves the caller's counters at 0 and leads it to its
    // "select a document" refusal.
    if (!selecao.Active())
        return;
    for (selecao.First(); !selecao.Eof(); selecao.Next())
        passo();
}

QString NumeroDocumento(const data::DataSet& d)
{
    return Texto(d, u"NUMERO_DOCUMENTO");
}

} // namespace

int MarcaLinhas(data::DataSet& lista, int valor)
{
    return Remarca(lista, [&](int, int) { return valor; });
}

int MarcaPrimeiras(data::DataSet& lista, int limite)
{
    int marcadas = 0;
    // Rows are numbered from 0, so a limit of 50 ticks rows 0 to 49. The answer is the ticks set,
    // not the rows walked: 80 rows give 50, 30 rows give 30.
    Remarca(lista, [&](int linha, int) {
        if (linha < limite) {
            ++marcadas;
            return 1;
        }
        return 0;
    });
    return marcadas;
}

int MarcaNotas(data::DataSet& lista, const std::vector<double>& ids, const QString& coluna)
{
    return Remarca(lista, [&](int, int) {
        // Ids are compared as exact doubles, the same form LeMarcadas reads them in, so ids kept
        // from there find their rows again. An empty `ids` unticks the whole list.
        return std::find(ids.begin(), ids.end(), Numero(lista, coluna)) != ids.end() ? 1 : 0;
    });
}

int InverteLinhas(data::DataSet& lista)
{
    // Only an exact 1 is unticked; a null or any other value becomes 1.
    return Remarca(lista, [](int, int antes) { return antes == 1 ? 0 : 1; });
}

void ParaCadaMarcada(data::DataSet& lista, const std::function<void()>& linha)
{
    if (!lista.Active() || lista.IsEmpty())
        return;
    // The guard's destructor restores the row and the controls even if `linha` throws. The
    // callback must leave the cursor on its row, since Next goes on from wherever it stands.
    const PassagemLista passagem(lista);
    for (lista.First(); !lista.Eof(); lista.Next())
        if (Numero(lista, u"SEL") == 1)
            linha();
}

Marcadas LeMarcadas(data::DataSet& lista, const QString& coluna)
{
    Marcadas m;
    ParaCadaMarcada(lista, [&] {
        // Each ticked row adds an entry, a null id as 0, so the size of `ids` is the number of
        // ticked rows.
        m.ids.push_back(Numero(lista, coluna));
        if (Texto(lista, u"REENTREGA") == u"Sim")
            ++m.reentregas;
    });
    return m;
}

bool PerguntaPrimeiras(int linhasMostradas)
{
    // Strictly more: 50 rows do not ask, 51 do.
    return linhasMostradas > kMaximoNFeEnvio;
}

Recusas ValidaSelecaoNFe(data::DataSet& selecao, OperacaoNFe operacao, int formaEmissaoAtual,
                         const QString& motivoContingencia)
{
    Recusas recusas;
    const int total = selecao.Active() ? selecao.RecordCount() : 0;
    if (total == 0)
        recusas << QStringLiteral("Atenção! Selecione uma nota para prosseguir! ");
    // The limit binds sending only; resolving takes any number. An oversized send answers at once,
    // without walking the rows. The message spells out the 50, so it has to change together with
    // kMaximoNFeEnvio.
    if (total > kMaximoNFeEnvio && operacao == OperacaoNFe::Envio) {
        recusas << QStringLiteral("Atenção! Envio não permitido, selecione no máximo 50 NFe´s");
        return recusas;
    }
    const QString exigida = operacao == OperacaoNFe::Envio ? QStringLiteral("D") : QStringLiteral("P");
    bool foraDoEstado = false;
    // One row in the wrong state is enough, and the message is given once however many there are.
    // With no rows the flag stays false, so an empty selection is not also blamed for its state.
    ParaCada(selecao, [&] { foraDoEstado = foraDoEstado || Texto(selecao, u"SITUACAO") != exigida; });
    if (foraDoEstado)
        recusas << (operacao == OperacaoNFe::Envio
                        ? QStringLiteral("Atenção! Somente é permitido enviar NFe em Digitação!\rUtilize o botão "
                                         "resolver caso tenha NFe em Processamento.")
                        : QStringLiteral("Atenção! Somente é permitido resolver NFe em Processamento!\rUtilize o "
                                         "botão enviar caso tenha NFe em Digitação."));
    // Added to the refusals above instead of replacing them, so the clerk may read several at
    // once. A reason made only of blanks counts as missing.
    if (operacao == OperacaoNFe::Envio && formaEmissaoAtual != 1 && motivoContingencia.trimmed().isEmpty())
        recusas << QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! ");
    return recusas;
}

CancelamentoNFe VerificaSelecaoCancelamento(data::DataSet& selecao, int formaEmissaoAtual, FlagsAcerto flags,
                                            const std::vector<double>& comOcorrenciaDevolucao)
{
    CancelamentoNFe c;
    QStringList naoAutorizadas;
    int contadas = 0;
    int emScan = 0;
    ParaCada(selecao, [&] {
        const double id = Numero(selecao, u"ID_NOTA_FISCAL");
        // A note with a return occurrence leaves before the tests and the count below, so its
        // state cannot cause a refusal. If every ticked note is such a note, `contadas` stays 0
        // and the result carries the notices plus the "select a note" refusal.
        if (std::find(comOcorrenciaDevolucao.begin(), comOcorrenciaDevolucao.end(), id) !=
            comOcorrenciaDevolucao.end()) {
            // The number is padded with zeros to 8 digits: 1234 is shown as 00001234.
            c.avisos << QStringLiteral("Nota fiscal [%1] \rcontem Ocorrencia de Devolução não podendo ser cancelada!")
                            .arg(qint64(Numero(selecao, u"NUMERO_DOCUMENTO")), 8, 10, QLatin1Char('0'));
            c.deixadasDeFora.push_back(id);
            return;
        }
        if (Texto(selecao, u"SITUACAO") != u"A")
            naoAutorizadas << NumeroDocumento(selecao);
        // A single counted note of type 1 turns the whole selection's type to 1; otherwise it
        // keeps its default of 0.
        if (Texto(selecao, u"TIPO_DOCUMENTO") == u"1")
            c.tipoDocumento = QStringLiteral("1");
        ++contadas;
        if (Numero(selecao, u"FORMA_EMISSAO") == 3)
            ++emScan;
    });
    // Only the first failing rule speaks: unauthorised notes, then nothing counted, then SCAN
    // notes outside SCAN mode, and the settlement flags last.
    if (!naoAutorizadas.isEmpty())
        c.recusas << QStringLiteral("Não é permitido o cancelamento da(s) nota(s) ") + naoAutorizadas.join(u',') +
                         QStringLiteral(" pois somente é permitido o cancelamento de notas fiscais Autorizadas! ");
    else if (contadas == 0)
        c.recusas << QStringLiteral("Atenção! Selecione uma nota para prosseguir! ");
    else if (formaEmissaoAtual != 3 && emScan > 0)
        c.recusas << QStringLiteral("Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe NFe "
                                    "selecionada transmitida em Contigência SCAN ");
    else
        c.recusas << VerificaFlagsAcerto(flags);
    return c;
}

Recusas VerificaSelecaoLista(data::DataSet& selecao, ChecagemLista checagem)
{
    struct Regra {
        // A refusal reads prefix, failing numbers, suffix; `vazia` is the answer when nothing is
        // selected.
        QString prefixo, sufixo, vazia;
    };
    const QString nota = QStringLiteral("Atenção! Selecione uma nota para prosseguir! ");
    const QString cte = QStringLiteral("Atenção! Selecione uma CTe para prosseguir! ");
    Regra regra;
    // A new ChecagemLista value needs its own case here, or its refusals would come out without
    // any wording.
    switch (checagem) {
    case ChecagemLista::ExportaXml:
        regra = {QStringLiteral("A(s) nota(s) "),
                 QStringLiteral(" selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de notas "
                                "fiscais Autorizadas ou Canceladas! "),
                 nota};
        break;
    case ChecagemLista::ExportaXmlCTe:
        regra = {QStringLiteral("A(s) CTe(s) "),
                 QStringLiteral(" selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de CTes "
                                "Autorizadas ou Canceladas! "),
                 cte};
        break;
    case ChecagemLista::ReenviaEmail:
        regra = {QStringLiteral("Para a(s) nota(s) "),
                 QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
                                "notas fiscais Autorizadas ou Canceladas! "),
                 nota};
        break;
    case ChecagemLista::ReenviaEmailCTe:
        regra = {QStringLiteral("Para a(s) cte(s) "),
                 QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
                                "CTes Autorizadas ou Canceladas! "),
                 cte};
        break;
    case ChecagemLista::Autorizada:
        regra = {QStringLiteral("Não é permitido a impressão dos Documentos da(s) nota(s) "),
                 QStringLiteral(" pois somente é permitido a impressão de Documentos de notas fiscais Autorizadas ou "
                                "Emitidas em Contingência! "),
                 nota};
        break;
    }
    QStringList falhas;
    int contadas = 0;
    ParaCada(selecao, [&] {
        ++contadas;
        const QString situacao = Texto(selecao, u"SITUACAO");
        bool falha;
        if (checagem == ChecagemLista::Autorizada) {
            // A note not yet authorised passes when its emission form is not normal: D with form 4
            // passes, D with form 1 fails. C fails here, though it passes the export and e-mail
            // checks.
            const bool emContingencia =
                (situacao == u"D" || situacao == u"P") && Numero(selecao, u"FORMA_EMISSAO") != 1;
            falha = situacao != u"A" && !emContingencia;
        } else {
            falha = situacao != u"A" && situacao != u"C";
        }
        if (falha)
            falhas << NumeroDocumento(selecao);
    });
    // The failing numbers share one message, such as "12,15" between prefix and suffix.
    if (!falhas.isEmpty())
        return {regra.prefixo + falhas.join(u',') + regra.sufixo};
    if (contadas == 0)
        return {regra.vazia};
    return {};
}

Recusas VerificaSelecaoFaturamento(data::DataSet& selecao, AbaSelecao aba)
{
    int contadas = 0;
    bool bloqueada = false;
    ParaCada(selecao, [&] {
        ++contadas;
        // Any one of the four conditions lets the row through, so an authorised redelivery passes
        // although it is not in typing.
        const bool passa = Texto(selecao, u"SITUACAO") == u"D" || Numero(selecao, u"SEQUENCIAL_PEDIDO_FATURADO") > 0 ||
                           Numero(selecao, u"CTE_IMPORTADO_TERCEIRO") == 1 || Texto(selecao, u"REENTREGA") == u"Sim";
        // Once one row is blocked the whole selection is, whatever the later rows hold.
        bloqueada = bloqueada || !passa;
    });
    if (contadas == 0) {
        switch (aba) {
        case AbaSelecao::MDFe:
            return {QStringLiteral("Selecione um MDFe para processeguir!")};
        case AbaSelecao::CTe:
            return {QStringLiteral("Selecione um CTe para prosseguir!")};
        case AbaSelecao::Nota:
            return {QStringLiteral("Selecione uma nota para prosseguir!")};
        }
    }
    if (bloqueada) {
        switch (aba) {
        case AbaSelecao::MDFe:
            return {QStringLiteral("Somente é permitido Desfazer o faturamento de MDFe´s em digitaçao!")};
        case AbaSelecao::CTe:
            return {QStringLiteral("Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!")};
        case AbaSelecao::Nota:
            return {QStringLiteral("Somente é permitido Desfazer o faturamento de notas fiscais em digitaçao!")};
        }
    }
    return {};
}

Recusas VerificaDataFaturamento(const std::optional<QString>& situacaoControle, const QString& dataFaturamento,
                                const QString& dataSaida)
{
    const QString situacao = situacaoControle.value_or(QString()).trimmed();
    // No row, a blank situation and P all mean the day was not opened. A situation other than
    // these and F goes on to the date comparison.
    if (!situacaoControle || situacao.isEmpty() || situacao == u"P")
        return {QStringLiteral("Operação não permitida! A Data de Faturamento escolhida não foi aberta! ")};
    if (situacao == u"F")
        return {QStringLiteral("Operação não permitida! A Data de Faturamento escolhida está Fechada! ")};
    // Parsed before comparing because text in this order would sort by day first: "02/02/2024"
    // comes before "10/01/2024" as text but after it as a date. In Qt's format MM is the month; mm
    // would be minutes.
    const QDate faturamento = QDate::fromString(dataFaturamento.trimmed(), QStringLiteral("dd/MM/yyyy"));
    const QDate saida = QDate::fromString(dataSaida.trimmed(), QStringLiteral("dd/MM/yyyy"));
    // Together with the test below, only equal dates pass. For billing day 10/05/2024, a note
    // leaving on 09/05/2024 is refused here and one leaving on 11/05/2024 by the next message.
    if (saida < faturamento)
        return {QStringLiteral("Operação não permitida! A nota selecionada não pertence a mesma data de faturamento "
                               "escolhida na tela principal! (Data Saída Nota: ") +
                dataSaida + QStringLiteral(" Data de Faturamento: ") + dataFaturamento + QStringLiteral(")")};
    if (saida > faturamento)
        return {QStringLiteral("A Data Movimento ") + dataSaida + QStringLiteral(" maior que a Data do Faturamento ") +
                dataFaturamento};
    return {};
}

Recusas VerificaFlagsAcerto(FlagsAcerto flags)
{
    // When both flags are set only this message is given; the collection guide is reported once
    // the slaughter map is no longer closed.
    if (flags.apuracaoSigSifFechada)
        return {QStringLiteral("Atenção! Operação não permitida, Data de Abate está fechada na Apuração do Mapa de "
                               "Abate SIGSIF. Caso seja necessário reabra a apuração.!")};
    if (flags.guiaRecolhimento)
        return {QStringLiteral("Atenção! Operação não permitida, Nota(s) de Entrada de Acerto selecionada(s) "
                               "possui(em) Guia(s) de Recolhimento de ICMS vinculada(s). Deverá excluir todas as Guia "
                               "Recolhimento ICMS Antes de prosseguir com o cancelamento.")};
    return {};
}

} // namespace ne::edoc::janelas
