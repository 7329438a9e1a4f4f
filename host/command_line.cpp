/*
 * Turns the program's argument list into a checked CommandLine, or throws UsageError with a
 * message for the user. One pass over the arguments separates options from positional words; the
 * first word picks the command, and that command's parser takes its own words off the front of the
 * shared list. Whatever is still on the list at the end is reported as surplus, so a parser must
 * remove exactly what it uses. The order of the checks matters, because some parsers change the
 * command or empty the collected options that a later check reads. The functions at the end answer
 * questions about a line already parsed: whether it wants a screen, whether an output file can be
 * written, and whether a password was exposed.
 */
#include "command_line.h"

#include "platform/data/connection_string.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <algorithm>
#include <memory>

namespace ne::host {

// The short form of kHelp. A new command has to be added here, in kHelp and in CommandNamed, since
// nothing ties the three together.
const char* const kUsage =
    "uso: notaentrada-host [--db CONEXAO] [--module ARQUIVO] [workbench | print LAYOUT CHAVE SAÍDAS | "
    "report documento MODELO --saida PASTA | report certificado NOTA TIPO --journal F |\n"
    "   report canhotos EMPRESA ROMANEIO DATA SAÍDA | report romaneio[-matricial] EMPRESA DATA ROMANEIO... SAÍDA |\n"
    "   viagem ROMANEIO | etiquetas ORIGEM DESTINO | nfe-texto [--tipo TIPO] CHAVE | cupom OPERAÇÃO ID |\n"
    "   gerenciador EMPRESA servidor|componentes | edoc ENTRADA DOCUMENTO... | init-db | status]   "
    "(--help explica)\n";

// The default image names given here are not set by the parser, which stores a screenshot path
// only when --screenshot is given.
const char* const kHelp =
    "uso: notaentrada-host [--db CONEXAO] [--module ARQUIVO] COMANDO\n"
    "  workbench           a sincronização com a sessão e a bancada de notas (padrão; abre janelas; sem tela\n"
    "                      grava a imagem da janela: --screenshot ARQUIVO, padrão notas-entrada.png)\n"
    "  print LAYOUT CHAVE  uma nota de entrada (SEQUENCIAL_NOTA_ENTRADA) num layout de impressão, para ao menos\n"
    "                      uma saída: --pdf ARQUIVO, --text ARQUIVO, --journal ARQUIVO, --printer IMPRESSORA\n"
    "  report documento MODELO [--param NOME=VALOR]... --saida PASTA\n"
    "                      as cópias preenchidas de um modelo de documento (.docx/.odt), ou o PDF de um\n"
    "                      modelo de relatório, gravados na PASTA;\n"
    "                      um parâmetro repetido soma uma linha à lista\n"
    "  report certificado NOTA guia|certificado --journal ARQUIVO\n"
    "                      a guia de trânsito ou o certificado sanitário da nota de saída (SEQUENCIAL_NOTA_SAIDA)\n"
    "                      pela rotina do cliente configurada, com o diário da página em ARQUIVO\n"
    "  report canhotos EMPRESA ROMANEIO DATA\n"
    "                      a relação de canhotos do motorista do romaneio (notas da EMPRESA emitidas na DATA,\n"
    "                      dd/mm/aaaa, com canhoto pendente), para uma saída: --pdf ARQUIVO, --journal ARQUIVO\n"
    "                      ou --printer IMPRESSORA\n"
    "  report romaneio EMPRESA DATA ROMANEIO [ROMANEIO...]\n"
    "                      o romaneio para carregamento dos romaneios da EMPRESA com data DATA (dd/mm/aaaa),\n"
    "                      com o resumo por produto quando há mais de um; report romaneio-matricial os\n"
    "                      imprime na impressora matricial; para uma saída: --pdf ARQUIVO, --journal ARQUIVO\n"
    "                      ou --printer IMPRESSORA; --opcoes resumo-linha,ordenar-codigo,preferencias,obs-pedido\n"
    "                      marca as opções do formulário\n"
    "  viagem ROMANEIO     o monitoramento de viagens do romaneio (enviar, resolver, cancelar); sem tela\n"
    "                      grava a imagem da janela: --screenshot ARQUIVO, padrão viagem.png\n"
    "  etiquetas ORIGEM DESTINO\n"
    "                      a transferência das caixas expedidas do pedido ORIGEM para o pedido DESTINO\n"
    "                      (SEQUENCIAL_PEDIDO), como no cancelamento da nota (abre a janela)\n"
    "  nfe-texto [--tipo TIPO] CHAVE\n"
    "                      o arquivo texto NF-e da nota para o emissor (tipo ES, o padrão: a nota de entrada\n"
    "                      SEQUENCIAL_NOTA_ENTRADA), na pasta PASTA_DESTINO_NFE dos parâmetros de venda\n"
    "  cupom envia|reenvia|resolve ID [--empresa N] [--pdv N] [--tipo nfce|nfe] [--forma N --motivo T]\n"
    "        [--usuario U] [--origem pdv|thread|manager] [--pendente]\n"
    "                      o cupom (ID_CUPOM) do ponto de venda como NFC-e (ou NF-e) pelo Manager e-Doc,\n"
    "                      sem usuário: a fita na saída padrão; 0 quando emitido, 1 quando não;\n"
    "                      --tipo cfe: o CF-e SAT pelo SAT do ponto de venda, também cancela ID --justificativa T\n"
    "  cupom consulta|xml|imprime|preview ID | cancela ID --justificativa T | email ID --emails E\n"
    "        | inutiliza SERIE INICIAL FINAL --justificativa T   (e as opções acima)\n"
    "                      consulta, cancelamento (0 quando cancelado), XML autorizado, segunda via, PDF,\n"
    "                      e-mail do cupom e inutilização de números; arquivos: o caminho na fita\n"
    "  cupom modo|status [--tipo nfce|nfe] [--modo M] | cupom tipo-emissao --tipo-emissao N [--motivo T]\n"
    "        [--data \"DD/MM/AAAA HH:MM:SS\"] [--usuario U] [--id-usuario N] [--contingencia-forma F]\n"
    "                      o modo de emissão do Manager e-Doc (sem --modo: a configuração), o status do\n"
    "                      serviço, o tipo de emissão dos pontos de venda ativos com o seu log\n"
    "  gerenciador EMPRESA servidor|componentes\n"
    "                      por onde saem os documentos eletrônicos da EMPRESA (MENSAGEIRO dos parâmetros de\n"
    "                      NF-e): o Manager e-Doc do servidor, ou os componentes fiscais, que falam com a SEFAZ\n"
    "  edoc ENTRADA DOCUMENTO [DOCUMENTO...] [--empresa N]\n"
    "                      o gerenciador e-Doc como os módulos de vendas, transporte, fiscal e ponto de venda\n"
    "                      o abrem, pelo caminho da EMPRESA (padrão: a da sessão); ENTRADA e DOCUMENTO:\n"
    "                      romaneio ROMANEIO..., cte ID_CTE..., viagem ID_CTE_VIAGEM..., mdfe ID_MDFE...,\n"
    "                      nfse ID_NOTA_FISCAL..., nfe ID_NOTA_FISCAL, dfe ID_NOTA_FISCAL (a nota de entrada\n"
    "                      importada de um DF-e), ordem-compra ID_ORDEM_COMPRA_GADO; abre a janela; sem tela\n"
    "                      grava a sua imagem: --screenshot ARQUIVO, padrão gerenciador-edoc.png\n"
    "  init-db             cria o banco de dados com os dados de demonstração\n"
    "  status              o que o módulo adotou na sincronização com a sessão\n"
    "CONEXAO: sqlite:ARQUIVO ou uma cadeia de conexão do PostgreSQL (chave=valor ou postgresql://...);\n"
    "  sem --db, o banco embutido na pasta de dados do usuário.\n"
    "ARQUIVO do módulo: sem --module, NE_MODULE ou o libnotaentrada.so ao lado do programa.\n";

namespace {

// The user's --db, before anything connects: a SQLite name with its path, or
// a PostgreSQL connection string libpq can read.
void CheckServerName(const QString& serverName)
{
    // Runs only when --db was given, so a blank value is a typing mistake and not a request for
    // the embedded database. ReadOptions lets a blank --db through so that this message, which
    // lists the accepted forms, is the one shown.
    if (serverName.trimmed().isEmpty())
        throw UsageError(QStringLiteral("--db vazio: informe sqlite:ARQUIVO ou uma cadeia de conexão do PostgreSQL"));
    // A SQLite name is settled here and must not fall through to the PostgreSQL checks below,
    // which would refuse it.
    if (ne::data::IsSqliteName(serverName)) {
        if (ne::data::SqlitePath(serverName).isEmpty())
            throw UsageError(QStringLiteral("--db sqlite: sem o caminho do arquivo (por exemplo sqlite:/tmp/notaentrada.db)"));
        return;
    }
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const auto match = scheme.match(serverName.trimmed());
    const QString name = match.captured(1).toLower();
    if (match.hasMatch() && name != u"postgresql" && name != u"postgres")
        throw UsageError(QStringLiteral("--db: esquema desconhecido \"%1:\" (use sqlite:ARQUIVO ou postgresql://...)")
                             .arg(match.captured(1)));
    if (!ne::data::IsConnectionString(serverName))
        throw UsageError(QStringLiteral("--db \"%1\": não é sqlite:ARQUIVO nem uma cadeia de conexão do PostgreSQL "
                                        "(chave=valor, como \"host=127.0.0.1 dbname=notaentrada\", ou postgresql://...)")
                             .arg(serverName));
    // Comes last, once the text is known to look like a connection string; an empty answer means
    // that it could be read.
    const QString problem = ne::data::ConnectionStringProblem(serverName);
    if (!problem.isEmpty())
        throw UsageError(QStringLiteral("--db: a cadeia de conexão do PostgreSQL não pôde ser lida: %1").arg(problem));
}

// Names are matched exactly, including case. Every form of report starts out as ReportDocument,
// and ParseReport later changes it to the stub list, the load lists or the certificate when the
// next word says so.
Command CommandNamed(const QString& name)
{
    if (name == u"workbench")
        return Command::Workbench;
    if (name == u"print")
        return Command::Print;
    if (name == u"init-db")
        return Command::InitDb;
    if (name == u"report")
        return Command::ReportDocument;
    if (name == u"status")
        return Command::Status;
    if (name == u"viagem")
        return Command::Trip;
    if (name == u"etiquetas")
        return Command::Etiquetas;
    if (name == u"nfe-texto")
        return Command::NFeTexto;
    if (name == u"cupom")
        return Command::Cupom;
    if (name == u"gerenciador")
        return Command::Gerenciador;
    if (name == u"edoc")
        return Command::Edoc;
    throw UsageError(QStringLiteral("comando desconhecido: %1").arg(name));
}

// The match is exact and case-sensitive, and the names mix both styles of capitals, so the error
// prints the whole list for the user to copy from.
void CheckLayout(const QString& layout)
{
    if (!PrintLayouts().contains(layout))
        throw UsageError(QStringLiteral("layout desconhecido: %1\nos layouts de impressão são:\n  %2")
                             .arg(layout, PrintLayouts().join(QStringLiteral("\n  "))));
}

// The conversion flag turns false for text such as "12a" and for numbers too large for 64 bits.
// Zero and negatives do convert, so they need the second test.
qlonglong InvoiceKey(const QString& text)
{
    bool number = false;
    const qlonglong key = text.toLongLong(&number);
    if (!number || key <= 0)
        throw UsageError(QStringLiteral("CHAVE deve ser o SEQUENCIAL_NOTA_ENTRADA da nota (um número inteiro "
                                        "positivo), não \"%1\"")
                             .arg(text));
    return key;
}

// report canhotos EMPRESA ROMANEIO DATA and exactly one of --pdf, --journal
// and --printer (--text is for the print layouts).
void ParseStubList(CommandLine& line, QStringList& positional, const QStringList& given, bool anyOutput)
{
    // Drops the word canhotos, so that index 0 is EMPRESA, 1 is ROMANEIO and 2 is DATA.
    positional.takeFirst();
    if (positional.size() < 3)
        throw UsageError(QStringLiteral("report canhotos pede EMPRESA ROMANEIO DATA e uma saída: --pdf, --journal ou --printer"));
    bool number = false;
    line.company = positional[0].toInt(&number);
    if (!number || line.company <= 0)
        throw UsageError(QStringLiteral("EMPRESA deve ser o código da empresa, não \"%1\"").arg(positional[0]));
    line.loadList = positional[1].toLongLong(&number);
    if (!number || line.loadList <= 0)
        throw UsageError(QStringLiteral("ROMANEIO deve ser o número do romaneio, não \"%1\"").arg(positional[1]));
    // The date is only tested here, and the text itself is what gets stored. A day that does not
    // exist, such as 31/02/2024, is refused.
    if (!QDate::fromString(positional[2], QStringLiteral("dd/MM/yyyy")).isValid())
        throw UsageError(QStringLiteral("DATA deve ser uma data dd/mm/aaaa, não \"%1\"").arg(positional[2]));
    line.date = positional[2];
    // Removes just the three words used; a fourth stays on the list and makes ParseCommandLine
    // report it as surplus.
    positional.remove(0, 3);
    // Counts the kinds of output given, since exactly one is allowed: --pdf together with
    // --journal gives 2 and is refused.
    int outputs = 0;
    for (const char* output : {"--pdf", "--journal", "--printer"})
        outputs += given.contains(QLatin1String(output));
    // CheckPrintOutputs lets --text pass for report, because at that point the command is still
    // ReportDocument, so it has to be refused here.
    if (given.contains(QStringLiteral("--text")))
        throw UsageError(QStringLiteral("--text não vale para report canhotos: use --pdf, --journal ou --printer"));
    if (!anyOutput || outputs != 1)
        throw UsageError(QStringLiteral("report canhotos pede uma saída só: --pdf, --journal ou --printer"));
    // ParseReport reads the command again after this call; the change tells it that no document
    // model follows and that --param and --saida do not apply.
    line.command = Command::ReportStubs;
}

// The boxes of the loading report's form, by name.
int ReportOptions(const QString& text)
{
    // Each name has a bit of its own, so the choices add up in one integer:
    // "resumo-linha,preferencias" gives 1 | 4 = 5. A new option needs the next free power of two,
    // and its name in the error text below.
    static const std::pair<const char*, int> names[] = {
        {"resumo-linha", 1}, {"ordenar-codigo", 2}, {"preferencias", 4}, {"obs-pedido", 8}};
    int options = 0;
    // Empty pieces are skipped, so a doubled or trailing comma does no harm, and naming an option
    // twice leaves the result the same.
    for (const QString& name : text.split(u',', Qt::SkipEmptyParts)) {
        int bit = 0;
        for (const auto& [known, value] : names)
            if (name.trimmed() == QLatin1String(known))
                bit = value;
        // Zero can stand for "not found" because no entry of the table has the value zero.
        if (!bit)
            throw UsageError(QStringLiteral("--opcoes: opção desconhecida \"%1\" (as opções são resumo-linha, "
                                            "ordenar-codigo, preferencias e obs-pedido)")
                                 .arg(name.trimmed()));
        options |= bit;
    }
    return options;
}

// report romaneio[-matricial] EMPRESA DATA ROMANEIO... and exactly one of
// --pdf, --journal and --printer.
void ParseLoadLists(CommandLine& line, QStringList& positional, const QStringList& given, bool anyOutput)
{
    // Kept for the messages, so that the user sees the form of the report that was typed.
    const QString name = positional.takeFirst();
    // Both names share one parser and one command; this flag is all that tells them apart
    // afterwards.
    line.dotMatrix = name == u"romaneio-matricial";
    if (positional.size() < 3)
        throw UsageError(QStringLiteral("report %1 pede EMPRESA DATA ROMANEIO... e uma saída: --pdf, --journal ou "
                                        "--printer")
                             .arg(name));
    bool number = false;
    line.company = positional[0].toInt(&number);
    if (!number || line.company <= 0)
        throw UsageError(QStringLiteral("EMPRESA deve ser o código da empresa, não \"%1\"").arg(positional[0]));
    if (!QDate::fromString(positional[1], QStringLiteral("dd/MM/yyyy")).isValid())
        throw UsageError(QStringLiteral("DATA deve ser uma data dd/mm/aaaa, não \"%1\"").arg(positional[1]));
    line.date = positional[1];
    // Everything after EMPRESA and DATA is a load list, kept in the order typed and with repeats.
    // "romaneio 1 05/03/2024 10 11" gives company 1 and the lists 10 and 11.
    for (const QString& text : positional.mid(2)) {
        const qlonglong loadList = text.toLongLong(&number);
        if (!number || loadList <= 0)
            throw UsageError(QStringLiteral("ROMANEIO deve ser o número do romaneio, não \"%1\"").arg(text));
        line.loadLists << loadList;
    }
    // The loop has read every remaining word, so the list is emptied whole; otherwise
    // ParseCommandLine would call those words surplus.
    positional.clear();
    int outputs = 0;
    for (const char* output : {"--pdf", "--journal", "--printer"})
        outputs += given.contains(QLatin1String(output));
    // Refused by name before the count below, which does not look at --text and would otherwise
    // accept it next to a --pdf.
    if (given.contains(QStringLiteral("--text")))
        throw UsageError(QStringLiteral("--text não vale para report %1: use --pdf, --journal ou --printer").arg(name));
    if (!anyOutput || outputs != 1)
        throw UsageError(QStringLiteral("report %1 pede uma saída só: --pdf, --journal ou --printer").arg(name));
    line.command = Command::ReportLoadLists;
}

// Reads NOTA and the kind of document for report certificado. It tests for --journal itself and so
// does not need the anyOutput flag that the other reports receive.
void ParseCertificate(CommandLine& line, QStringList& positional, const QStringList& given)
{
    positional.takeFirst();
    if (positional.size() < 2 || !given.contains(QStringLiteral("--journal")))
        throw UsageError(QStringLiteral("report certificado pede NOTA guia|certificado e --journal ARQUIVO"));
    bool number = false;
    line.certificateNote = positional[0].toLongLong(&number);
    if (!number || line.certificateNote <= 0)
        throw UsageError(QStringLiteral("NOTA deve ser a chave da nota de saída (SEQUENCIAL_NOTA_SAIDA), não \"%1\"")
                             .arg(positional[0]));
    // The kind is stored as a number, 0 for guia and 1 for certificado, and any other word is
    // refused.
    if (positional[1] == u"guia")
        line.certificateType = 0;
    else if (positional[1] == u"certificado")
        line.certificateType = 1;
    else
        throw UsageError(QStringLiteral("o documento deve ser guia ou certificado, não \"%1\"").arg(positional[1]));
    positional.remove(0, 2);
    // CheckPrintOutputs accepted all four outputs for report, so the three that do not apply to a
    // certificate are turned away here.
    for (const char* output : {"--pdf", "--text", "--printer"})
        if (given.contains(QLatin1String(output)))
            throw UsageError(QStringLiteral("report certificado grava só o diário: --journal ARQUIVO"));
    line.command = Command::ReportCertificate;
}

} // namespace

// The one list behind both the check of LAYOUT and the names shown in its error. It is built on
// the first call and lives until the program ends, so callers may keep the reference.
const QStringList& PrintLayouts()
{
    static const QStringList layouts = {
        QStringLiteral("ex_ImpressaoNotaEntradaTolvarine"),
        QStringLiteral("ex_imprime_nota_entrada_solbrek"),
        QStringLiteral("ex_ImpressaoNotaEntradaGrelvinport"),
        QStringLiteral("ex_imprime_nota_entrada_fenwarth"),
        QStringLiteral("ex_ImprimeNotaEntradaFenwarthNovo"),
        QStringLiteral("ex_imprime_nota_entrada_marqueb"),
        QStringLiteral("ex_imprime_nota_entrada_marqueb_continuo"),
        QStringLiteral("ex_imprime_nota_entrada_marqueb_eastmere"),
        QStringLiteral("ex_imprime_nota_entrada_marqueb_southvale"),
        QStringLiteral("ex_imprime_nota_entrada_marqueb_northbay"),
        QStringLiteral("ex_imprime_nota_entrada_marqueb_westfold"),
        QStringLiteral("ex_imprime_nota_entrada_hastmerCP"),
        QStringLiteral("ex_imprime_nota_entrada_dulvano"),
        QStringLiteral("ex_imprime_nota_entrada_krennal"),
        QStringLiteral("ex_ImprimeNotaEntradaOstiva"),
        QStringLiteral("ex_imprime_nota_entrada_pandrel"),
        QStringLiteral("ex_imprime_nota_entrada_tevrin"),
        QStringLiteral("ex_imprime_nota_entrada_lumbrask"),
    };
    return layouts;
}

// cupom OPERAÇÃO ID and its options, checked here so that a typing error
// never reaches the manager server.
void ParseCupom(CommandLine& line, QStringList& positional, const QStringList& given)
{
    // The manager's modes and the points of sale's emission type name no coupon.
    const bool semCupom = !positional.isEmpty() && (positional.front() == u"modo" || positional.front() == u"status" ||
                                                     positional.front() == u"tipo-emissao");
    // These operations take no ID, so they return before the checks on coupon numbers. Options
    // such as --modo stay in cupomArgumentos as they were read, and a stray word is left for the
    // surplus check in ParseCommandLine.
    if (semCupom) {
        line.cupomOperacao = positional.takeFirst();
        // The value of --tipo sits in nfeKind, which nfe-texto also uses, and has to be copied
        // into the list in lower case: "NFCe" becomes "tipo=nfce". Nothing is added when the
        // option was not given.
        if (given.contains(QStringLiteral("--tipo"))) {
            const QString tipo = line.nfeKind.trimmed().toLower();
            if (tipo != u"nfce" && tipo != u"nfe")
                throw UsageError(QStringLiteral("--tipo de %1 deve ser nfce ou nfe, não \"%2\"")
                                     .arg(line.cupomOperacao, line.nfeKind));
            line.cupomArgumentos << QStringLiteral("tipo=") + tipo;
        }
        return;
    }
    static const QStringList operacoes = {"envia", "reenvia", "resolve", "consulta", "cancela",
                                          "inutiliza", "email", "xml", "imprime", "preview"};
    // Needs the operation and at least one more word. This guarantees that the ID can be taken
    // below without another test.
    if (positional.size() < 2)
        throw UsageError(QStringLiteral("cupom pede a OPERAÇÃO (%1) e o ID do cupom").arg(operacoes.join(u", ")));
    line.cupomOperacao = positional.takeFirst();
    if (!operacoes.contains(line.cupomOperacao))
        throw UsageError(QStringLiteral("operação do cupom desconhecida: %1 (%2)").arg(line.cupomOperacao, operacoes.join(u", ")));
    // The SAT sends, re-sends and cancels; the rest is the NFC-e's.
    static const QStringList operacoesCFe = {"envia", "reenvia", "resolve", "cancela"};
    // Tested before any number is read, so that an operation the SAT lacks is reported as such and
    // not as a bad ID.
    if (line.nfeKind.trimmed().toLower() == u"cfe" && !operacoesCFe.contains(line.cupomOperacao))
        throw UsageError(QStringLiteral("operação do cupom desconhecida com --tipo cfe: %1 (%2)")
                             .arg(line.cupomOperacao, operacoesCFe.join(u", ")));
    bool number = false;
    if (line.cupomOperacao == u"inutiliza") {
        // The range of a series, not a coupon.
        if (positional.size() < 2)
            throw UsageError(QStringLiteral("cupom inutiliza pede SERIE INICIAL FINAL e --justificativa"));
        const QString serie = positional.takeFirst();
        const QString inicial = positional.takeFirst();
        // The earlier test only guarantees SERIE and INICIAL. A missing FINAL becomes an empty
        // text, which fails the number test below and gives the same usage error.
        const QString final = positional.isEmpty() ? QString() : positional.takeFirst();
        // The conversion stands on the left of the "or" on purpose: it sets the flag that the
        // right side reads.
        for (const QString& numero : {serie, inicial, final})
            if (numero.toLongLong(&number) <= 0 || !number)
                throw UsageError(QStringLiteral("cupom inutiliza pede SERIE INICIAL FINAL (números inteiros positivos), "
                                                "não \"%1\"").arg(numero));
        line.cupomArgumentos << QStringLiteral("serie=") + serie << QStringLiteral("inicial=") + inicial
                             << QStringLiteral("final=") + final;
    } else {
        const QString id = positional.takeFirst();
        if (id.toLongLong(&number) <= 0 || !number)
            throw UsageError(QStringLiteral("ID deve ser o ID_CUPOM do cupom (um número inteiro positivo), não \"%1\"").arg(id));
        // Goes to the front, ahead of the options that ReadOptions has already put in the list:
        // "cupom envia 7 --pdv 2" gives "id=7", "pdv=2".
        line.cupomArgumentos.prepend(QStringLiteral("id=") + id);
    }
    // Both operations need a justification; whether one was given is looked up in the option
    // names, and ReadOptions has already refused a blank value.
    if ((line.cupomOperacao == u"cancela" || line.cupomOperacao == u"inutiliza") &&
        !given.contains(QStringLiteral("--justificativa")))
        throw UsageError(QStringLiteral("cupom %1 pede --justificativa").arg(line.cupomOperacao));
    if (line.cupomOperacao == u"email" && !given.contains(QStringLiteral("--emails")))
        throw UsageError(QStringLiteral("cupom email pede --emails"));
    // The list mixes options with the entries added above, so each is picked out by its name. The
    // value is everything after the first "=", which keeps a further "=" inside a text intact.
    for (const QString& argumento : line.cupomArgumentos) {
        const QString nome = argumento.section(u'=', 0, 0);
        const QString valor = argumento.section(u'=', 1);
        // Zero is accepted for these three, unlike the ID. The conversion runs only when the name
        // matches, so free text such as a reason is not tested as a number.
        if ((nome == u"empresa" || nome == u"pdv" || nome == u"forma") && (valor.toInt(&number) < 0 || !number))
            throw UsageError(QStringLiteral("--%1 deve ser um número inteiro, não \"%2\"").arg(nome, valor));
        if (nome == u"origem" && valor != u"pdv" && valor != u"thread" && valor != u"manager")
            throw UsageError(QStringLiteral("--origem deve ser pdv, thread ou manager, não \"%1\"").arg(valor));
    }
    // Unlike the branch for modo and status, cfe is allowed here; its narrower set of operations
    // was already enforced above.
    if (given.contains(QStringLiteral("--tipo"))) {
        const QString tipo = line.nfeKind.trimmed().toLower();
        if (tipo != u"nfce" && tipo != u"nfe" && tipo != u"cfe")
            throw UsageError(QStringLiteral("--tipo do cupom deve ser nfce, nfe ou cfe, não \"%1\"").arg(line.nfeKind));
        line.cupomArgumentos << QStringLiteral("tipo=") + tipo;
    }
    // Any --forma other than exactly "1" counts as contingency, zero included, and then demands a
    // reason. Without --forma there is no such entry and nothing is demanded.
    const bool contingencia = std::any_of(line.cupomArgumentos.begin(), line.cupomArgumentos.end(), [](const QString& a) {
                                  return a.startsWith(QStringLiteral("forma=")) && a != u"forma=1";
                              });
    if (contingencia && !given.contains(QStringLiteral("--motivo")))
        throw UsageError(QStringLiteral("--forma de contingência pede --motivo com o motivo da contingência"));
}

// The result carries three meanings for ParseEdoc: a positive key for entries that take several
// documents, 0 for those that open a single one, and -1 for an unknown name. A new entry therefore
// needs a nonzero key to accept a list.
int EdocListKey(const QString& entrada)
{
    // The load lists and the CT-e trips both go under 14; the NFS-e's key is
    // the caller's to choose, one no other list of the manager reads.
    static const QHash<QString, int> keys{{"romaneio", 14}, {"cte", 15},  {"viagem", 14},      {"mdfe", 16},
                                          {"nfse", 11},     {"nfe", 0},   {"dfe", 0},          {"ordem-compra", 0}};
    return keys.value(entrada, -1);
}

namespace {

// Takes the entry and then every remaining word as a document, and moves --empresa into the
// company field. "edoc cte 12 13 --empresa 2" leaves the entry cte, the documents 12 and 13,
// company 2 and an empty cupomArgumentos.
void ParseEdoc(CommandLine& line, QStringList& positional)
{
    static const QString entries = QStringLiteral("romaneio, cte, viagem, mdfe, nfse, nfe, dfe ou ordem-compra");
    if (positional.isEmpty())
        throw UsageError(QStringLiteral("edoc pede a ENTRADA (%1) e os documentos").arg(entries));
    line.edocEntrada = positional.takeFirst();
    // Looked up before the documents are read, because the key decides how many of them are
    // allowed.
    const int key = EdocListKey(line.edocEntrada);
    if (key < 0)
        throw UsageError(QStringLiteral("entrada do gerenciador e-Doc desconhecida: %1 (%2)").arg(line.edocEntrada, entries));
    if (positional.isEmpty())
        throw UsageError(QStringLiteral("edoc %1 pede o número do documento").arg(line.edocEntrada));
    // Key 0 marks the entries that open one document, so a second number is an error and is not
    // silently dropped.
    if (key == 0 && positional.size() > 1)
        throw UsageError(QStringLiteral("edoc %1 abre um documento só").arg(line.edocEntrada));
    while (!positional.isEmpty()) {
        const QString text = positional.takeFirst();
        bool number = false;
        const qlonglong document = text.toLongLong(&number);
        // The IN-list and the entries hold whole numbers of up to 9 digits.
        if (!number || document <= 0 || document > 999999999)
            throw UsageError(QStringLiteral("o documento deve ser um número inteiro positivo, não \"%1\"").arg(text));
        line.edocDocumentos << document;
    }
    // ReadOptions gathers --empresa with the coupon's options, so it is looked for in that list;
    // any other entry there, "pendente=1" included, is an option edoc does not take.
    for (const QString& argument : std::as_const(line.cupomArgumentos)) {
        if (!argument.startsWith(QStringLiteral("empresa=")))
            throw UsageError(QStringLiteral("edoc só aceita --empresa e --screenshot, não --%1")
                                 .arg(argument.section(u'=', 0, 0)));
        bool number = false;
        line.company = argument.section(u'=', 1).toInt(&number);
        if (!number || line.company <= 0)
            throw UsageError(QStringLiteral("--empresa deve ser o CODIGO_EMPRESA, não \"%1\"")
                                 .arg(argument.section(u'=', 1)));
    }
    // Needed because CheckCouponOptions runs later and refuses every command but cupom while this
    // list holds anything; without it edoc could not be used with --empresa.
    line.cupomArgumentos.clear();
}

} // namespace

namespace {

// What the options loop leaves for the commands' own checks.
struct ReadArguments {
    QStringList positional;  // the command and its arguments, in order
    QStringList given;       // the options given, each once
    QString reportOptions;   // --opcoes
    // When true, reading stopped at the help option and the lists hold only what came before it.
    bool help = false;
};

// The options of the coupon's road (and --empresa of edoc), kept as
// NAME=VALUE lines for the road.
bool IsRoadOption(const QString& arg)
{
    // An option listed here needs a value and may be given once. --tipo is left out because
    // nfe-texto takes it too, so it is read into nfeKind instead.
    static const QStringList options = {"--empresa", "--pdv",  "--forma", "--motivo", "--usuario",
                                        "--origem",  "--justificativa", "--modo", "--tipo-emissao",
                                        "--data",    "--id-usuario", "--contingencia-forma", "--emails"};
    return options.contains(arg);
}

// Reads every option whatever the command, since the command may come after them; whether an
// option suits the command is checked later. An option's value is the next argument as it stands,
// even when it begins with dashes.
ReadArguments ReadOptions(const QStringList& args, CommandLine& line)
{
    ReadArguments read;
    // Ties each plain option to the field that receives its value, so a new one needs only a line
    // here and a check of the commands that accept it.
    const std::pair<QLatin1String, QString*> named[] = {
        {QLatin1String("--db"), &line.serverName},   {QLatin1String("--module"), &line.modulePath},
        {QLatin1String("--pdf"), &line.pdf},         {QLatin1String("--text"), &line.text},
        {QLatin1String("--journal"), &line.journal}, {QLatin1String("--printer"), &line.printer},
        {QLatin1String("--screenshot"), &line.screenshot}, {QLatin1String("--saida"), &line.outputFolder},
        {QLatin1String("--opcoes"), &read.reportOptions}, {QLatin1String("--tipo"), &line.nfeKind},
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Ends the reading at once, so mistakes further along are not reported, while a mistake
        // before it still throws. A help option standing where a value is expected is taken as
        // that value.
        if (arg == u"--help" || arg == u"-h") {
            read.help = true;
            return read;
        }
        // Only two dashes make an option. A word such as "-5" counts as positional and is refused
        // later, by the command's own number check.
        if (!arg.startsWith(u"--")) {
            read.positional << arg;
            continue;
        }
        // The only option without a value, so it must be handled before the branches that read the
        // next argument.
        if (arg == u"--pendente") {
            line.cupomArgumentos << QStringLiteral("pendente=1");
            read.given << arg;
            continue;
        }
        if (IsRoadOption(arg)) {
            // A blank value counts as missing, so the later checks can rely on the option's
            // presence alone.
            if (i + 1 >= args.size() || args[i + 1].trimmed().isEmpty())
                throw UsageError(QStringLiteral("falta o valor de %1").arg(arg));
            if (read.given.contains(arg))
                throw UsageError(QStringLiteral("%1 foi dado mais de uma vez").arg(arg));
            // Drops the two dashes and joins the value, stepping past it: "--pdv", "3" becomes
            // "pdv=3".
            line.cupomArgumentos << arg.mid(2) + u'=' + args[++i];
            read.given << arg;
            continue;
        }
        // May be repeated, so there is no test for duplicates. The "=" must come after at least
        // one character: "=5" is refused, while "X=" passes with an empty value.
        if (arg == u"--param") {
            if (i + 1 >= args.size() || args[i + 1].indexOf(u'=') <= 0)
                throw UsageError(QStringLiteral("--param pede NOME=VALOR"));
            line.params << args[++i];
            read.given << arg;
            continue;
        }
        QString* target = nullptr;
        for (const auto& [name, value] : named)
            if (arg == name)
                target = value;
        // No entry of the table matched and the special cases were handled above, so the option is
        // unknown.
        if (!target)
            throw UsageError(QStringLiteral("opção desconhecida: %1").arg(arg));
        if (read.given.contains(arg))
            throw UsageError(QStringLiteral("%1 foi dado mais de uma vez").arg(arg));
        if (i + 1 >= args.size())
            throw UsageError(QStringLiteral("falta o valor de %1").arg(arg));
        // A blank --db is let through because CheckServerName has a fuller message for it.
        if (args[i + 1].trimmed().isEmpty() && arg != u"--db")
            throw UsageError(QStringLiteral("%1 vazio: informe o seu valor").arg(arg));
        read.given << arg;
        *target = args[++i];
    }
    return read;
}

// The print outputs belong to print and the printing reports; answers
// whether any was given.
bool CheckPrintOutputs(const CommandLine& line, const QStringList& given)
{
    // Must run while every kind of report is still ReportDocument. The report parsers narrow the
    // choice afterwards, refusing --text or demanding exactly one output.
    const QLatin1String printOutputs[] = {QLatin1String("--pdf"), QLatin1String("--text"), QLatin1String("--journal"),
                                          QLatin1String("--printer")};
    bool anyOutput = false;
    for (const QLatin1String& output : printOutputs) {
        if (!given.contains(output))
            continue;
        if (line.command != Command::Print && line.command != Command::ReportDocument)
            throw UsageError(
                QStringLiteral("%1 só vale para o comando print (e para report canhotos e romaneio)").arg(output));
        anyOutput = true;
    }
    // Kept apart from the outputs above and not counted in the result: a screenshot does not
    // satisfy a command that demands an output.
    if (given.contains(QStringLiteral("--screenshot")) && line.command != Command::Workbench &&
        line.command != Command::Trip && line.command != Command::Edoc)
        throw UsageError(QStringLiteral("--screenshot só vale para os comandos workbench, viagem e edoc"));
    return anyOutput;
}

// A positive whole number at the front of the arguments, or the usage error.
qlonglong TakePositiveNumber(QStringList& positional, const QString& usage)
{
    // The flag stays false when the list is empty, so a missing number and a malformed one end in
    // the same error.
    bool number = false;
    const qlonglong value = positional.isEmpty() ? 0 : positional.first().toLongLong(&number);
    if (!number || value <= 0)
        throw UsageError(usage);
    // Removed only once it is known to be good; the caller then finds the next argument at the
    // front.
    positional.takeFirst();
    return value;
}

// Unlike the reports, print accepts several outputs at once and demands at least one. The layout
// is checked before the key, so when both are wrong the layout is reported.
void ParsePrint(CommandLine& line, QStringList& positional, bool anyOutput)
{
    if (positional.size() < 2 || !anyOutput)
        throw UsageError(QStringLiteral("print pede LAYOUT CHAVE e ao menos uma saída: --pdf, --text, --journal ou --printer"));
    line.layout = positional.takeFirst();
    CheckLayout(line.layout);
    line.key = InvoiceKey(positional.takeFirst());
}

// report canhotos | romaneio | romaneio-matricial | certificado | documento.
void ParseReport(CommandLine& line, ReadArguments& read, bool anyOutput)
{
    // Runs for every command, not just report, because the misuse of --opcoes, --param and --saida
    // elsewhere is caught here. For the others it does nothing beyond those checks.
    QStringList& positional = read.positional;
    // Taken before the parsers below, which change the command and remove words from the list.
    const bool report = line.command == Command::ReportDocument;
    const bool loadLists =
        report && !positional.isEmpty() && (positional[0] == u"romaneio" || positional[0] == u"romaneio-matricial");
    // Checked before the report itself is parsed, while the word romaneio is still at the front of
    // the list.
    if (read.given.contains(QStringLiteral("--opcoes"))) {
        if (!loadLists)
            throw UsageError(QStringLiteral("--opcoes só vale para report romaneio e report romaneio-matricial"));
        line.reportOptions = ReportOptions(read.reportOptions);
    }
    if (report && !positional.isEmpty() && positional[0] == u"canhotos")
        ParseStubList(line, positional, read.given, anyOutput);
    else if (loadLists)
        ParseLoadLists(line, positional, read.given, anyOutput);
    else if (report && !positional.isEmpty() && positional[0] == u"certificado")
        ParseCertificate(line, positional, read.given);
    else if (anyOutput && report)
        throw UsageError(QStringLiteral("--pdf, --journal e --printer não valem para report documento"));
    // Read afresh, because the parsers above may have changed the command. It is true only when
    // the report is still a document model.
    const bool documentModel = line.command == Command::ReportDocument;
    if (!documentModel && (read.given.contains(QStringLiteral("--param")) || read.given.contains(QStringLiteral("--saida"))))
        throw UsageError(QStringLiteral("--param e --saida só valem para o comando report documento"));
    if (!documentModel)
        return;
    // Also catches an unknown report name, which no branch above took and which is therefore still
    // at index 0.
    if (positional.size() < 2 || positional[0] != u"documento" || line.outputFolder.isEmpty())
        throw UsageError(QStringLiteral("report pede documento MODELO e --saida PASTA"));
    positional.takeFirst();
    // The message is built before the call and reads the first word; that is possible because the
    // size test above left at least one after documento was dropped.
    line.model = TakePositiveNumber(
        positional, QStringLiteral("MODELO deve ser o número do modelo de documento, não \"%1\"").arg(positional.first()));
    // The folder must exist beforehand; it is not created here.
    if (!QFileInfo(line.outputFolder).isDir())
        throw UsageError(QStringLiteral("a pasta %1 não existe").arg(line.outputFolder));
}

// Has to run after ParseEdoc, which empties cupomArgumentos, and before ParseCupom, which adds
// entries of its own.
void CheckCouponOptions(const CommandLine& line, const QStringList& given)
{
    if (given.contains(QStringLiteral("--tipo")) && line.command != Command::NFeTexto && line.command != Command::Cupom)
        throw UsageError(QStringLiteral("--tipo só vale para o comando nfe-texto e para o cupom"));
    if (!line.cupomArgumentos.isEmpty() && line.command != Command::Cupom)
        throw UsageError(QStringLiteral("--empresa, --pdv, --forma, --motivo, --usuario, --origem e --pendente só "
                                        "valem para o comando cupom"));
}

void ParseGerenciador(CommandLine& line, QStringList& positional)
{
    // With fewer than two words the flag stays false and the company becomes 0, so one test below
    // covers missing words, a bad number and an unknown road.
    bool number = false;
    line.company = positional.size() < 2 ? 0 : positional.first().toInt(&number);
    const QString road = positional.size() < 2 ? QString() : positional[1];
    if (!number || line.company <= 0 || (road != u"servidor" && road != u"componentes"))
        throw UsageError(QStringLiteral("gerenciador pede EMPRESA servidor|componentes (o CODIGO_EMPRESA e por "
                                        "onde saem os seus documentos eletrônicos)"));
    // The choice is kept as a flag: true for servidor, false for componentes, as the test above
    // let no third word through.
    line.edocServidor = road == u"servidor";
    // Both words are known to be there, since a shorter list has already thrown.
    positional.remove(0, 2);
}

void ParseEtiquetas(CommandLine& line, QStringList& positional)
{
    if (positional.size() < 2)
        throw UsageError(QStringLiteral("etiquetas pede ORIGEM DESTINO (os pedidos, SEQUENCIAL_PEDIDO)"));
    // Takes the two orders in the sequence typed: "etiquetas 100 200" stores 100 as the origin and
    // 200 as the destination. The size test above covers both removals.
    for (qlonglong* pedido : {&line.originOrder, &line.destinationOrder}) {
        bool number = false;
        const QString text = positional.takeFirst();
        *pedido = text.toLongLong(&number);
        if (!number || *pedido <= 0)
            throw UsageError(QStringLiteral("o pedido deve ser um número inteiro positivo, não \"%1\"").arg(text));
    }
}

} // namespace

// Runs the steps in an order they depend on: options first, then the command, then the parsers and
// shared checks, and last the search for surplus words. Without a positional word the command
// keeps the default that CommandLine starts with.
CommandLine ParseCommandLine(const QStringList& args)
{
    CommandLine line;
    ReadArguments read = ReadOptions(args, line);
    // Returns before any check, so help works even when the arguments before it make no complete
    // command.
    if (read.help) {
        line.command = Command::Help;
        return line;
    }
    QStringList& positional = read.positional;
    if (!positional.isEmpty())
        line.command = CommandNamed(positional.takeFirst());
    // Without --db the name is left as it was and must not be checked, since the check refuses an
    // empty one.
    if (read.given.contains(QStringLiteral("--db")))
        CheckServerName(line.serverName);
    // Placed before the report parsers, which need its answer and change the command that it
    // tests.
    const bool anyOutput = CheckPrintOutputs(line, read.given);
    if (line.command == Command::Edoc)
        ParseEdoc(line, positional);
    if (line.command == Command::Trip)
        line.tripLoadList = TakePositiveNumber(positional, QStringLiteral("viagem pede o número do ROMANEIO"));
    if (line.command == Command::Print)
        ParsePrint(line, positional, anyOutput);
    ParseReport(line, read, anyOutput);
    // By now edoc has emptied the coupon options, so anything left belongs to cupom or is a
    // mistake.
    CheckCouponOptions(line, read.given);
    if (line.command == Command::Cupom)
        ParseCupom(line, positional, read.given);
    if (line.command == Command::NFeTexto) {
        line.nfeNote =
            TakePositiveNumber(positional, QStringLiteral("nfe-texto pede a CHAVE da nota (SEQUENCIAL_NOTA_ENTRADA)"));
        // The default is filled in only here, because an empty nfeKind tells the other commands
        // that no --tipo was given. A given value is trimmed and put in capitals, so " es" becomes
        // "ES".
        line.nfeKind = line.nfeKind.isEmpty() ? QStringLiteral("ES") : line.nfeKind.trimmed().toUpper();
    }
    if (line.command == Command::Gerenciador)
        ParseGerenciador(line, positional);
    if (line.command == Command::Etiquetas)
        ParseEtiquetas(line, positional);
    // Commands without a parser, such as status or init-db, take no words, so this is also their
    // check: "status x" fails here.
    if (!positional.isEmpty())
        throw UsageError(QStringLiteral("argumentos a mais: %1").arg(positional.join(u' ')));
    return line;
}

// Expects a line already parsed, since the report kinds are only known then. Commands that open a
// window want the screen, while print and the stub and load list reports want it only with a
// printer; writing to files needs none.
ScreenUse UsesScreen(const CommandLine& line)
{
    if (line.command == Command::Workbench || line.command == Command::Trip || line.command == Command::Etiquetas ||
        line.command == Command::Edoc ||
        ((line.command == Command::Print || line.command == Command::ReportStubs ||
          line.command == Command::ReportLoadLists) &&
         !line.printer.isEmpty()))
        return ScreenUse::WhenThere;
    return ScreenUse::None;
}

// Tries whether a file can be written and returns the problem, or an empty text when there is
// none. It leaves the disk as it was: existing content is untouched and a file made by the test is
// removed.
QString OutputFileProblem(const QString& path)
{
    const QFileInfo file(path);
    if (file.isDir())
        return QStringLiteral("%1 é uma pasta").arg(path);
    // The folder comes from the absolute path, so a bare name such as "nota.pdf" is checked
    // against the current directory.
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("a pasta %1 não existe").arg(folder.filePath());
    QFile probe(path);
    // Must be asked before opening, because opening creates the file and the answer would then be
    // true every time.
    const bool existed = probe.exists();
    // Append keeps the content of an existing file; write-only alone would cut it to nothing.
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
        return QStringLiteral("sem permissão para gravar %1").arg(path);
    probe.close();
    // Only a file that this test created is removed, never one the user already had.
    if (!existed)
        probe.remove();
    return {};
}

// Returns the warning when the --db string itself carries a password, and an empty text otherwise.
// "host=db user=ana" gives none; adding a password field to it does.
QString DbPasswordWarning(const CommandLine& line)
{
    if (line.serverName.isEmpty() || ne::data::IsSqliteName(line.serverName))
        return {};
    const QByteArray text = line.serverName.toUtf8();
    // libpq allocates the array and its own function must free it, which the pointer does on every
    // way out. A string that cannot be parsed gives null, and the loop below then does not run.
    const std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> options(
        PQconninfoParse(text.constData(), nullptr), PQconninfoFree);
    bool password = false;
    // The array ends at an entry with no keyword. libpq marks the fields to be hidden with "*" in
    // dispchar, and the parse fills in only values found in the string, so a password from the
    // environment or a password file does not trigger the warning.
    for (const PQconninfoOption* option = options.get(); option && option->keyword; ++option)
        if (option->val && *option->val && qstrcmp(option->dispchar, "*") == 0)
            password = true;
    if (!password)
        return {};
    return QStringLiteral(
        "Aviso: a senha dada em --db fica visível a qualquer usuário desta máquina na lista de processos. "
        "Prefira a variável de ambiente NE_PASSWORD, a chave session/password do notaentrada.ini ou o arquivo "
        "de senhas do libpq (~/.pgpass ou PGPASSFILE).");
}

} // namespace ne::host
