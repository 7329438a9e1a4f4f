/*
 * Reads the manager server's status and mode answers, and translates an emission mode between its
 * three forms: the name on a window's list, the name the server uses and the numeric emission
 * code. The functions share no changing state, just constant lists of states. What ties them
 * together is position: the mode lists are built in a fixed order, and ItemDoModo and
 * ItemDoModoTipo answer indexes into that order, so a list and its index function have to change
 * together. The rest turns answers, days and counts into warning texts.
 */
#include "edoc/janelas/status_edoc.h"

#include "edoc/cte/modos_cte.h"

#include <QRegularExpression>

namespace ne::edoc::janelas {
namespace {

// Separators become blanks before the trim, so one left at the edge of a cut field goes too:
// "Normal;" gives "Normal".
QString Limpa(QString texto)
{
    texto.replace(u'|', u' ').replace(u';', u' ');
    return texto.trimmed();
}

// The text after `chave` (and `pula` characters more) up to `ate`.
QString Entre(const QString& texto, const QString& chave, const QString& ate, int pula = 0)
{
    const qsizetype inicio = texto.indexOf(chave, 0, Qt::CaseInsensitive);
    if (inicio < 0)
        return {};
    // The end mark is sought after the key and the skipped characters, so an earlier occurrence of
    // it cannot cut the value. Without an end mark the value runs to the end of the text.
    const QString resto = texto.mid(inicio + chave.size() + pula);
    const qsizetype fim = ate.isEmpty() ? -1 : resto.indexOf(ate, 0, Qt::CaseInsensitive);
    return Limpa(fim < 0 ? resto : resto.left(fim));
}

} // namespace

StatusServico LeStatusServico(const QString& resposta)
{
    QString texto = resposta;
    texto.replace(u'\r', u' ').replace(u'\n', u' ');
    texto = texto.trimmed();
    StatusServico s;
    // Each field ends where the next key starts, so the keys must come in this order.
    // "AMBIENTE=Teste|MODOATUAL=NORMAL|SCAN=" gives "Teste" and "NORMAL".
    s.ambiente = Entre(texto, QStringLiteral("AMBIENTE="), QStringLiteral("MODOATUAL"));
    s.modo = Entre(texto, QStringLiteral("MODOATUAL="), QStringLiteral("SCAN="));
    // Four characters after the key are dropped before the value: "SCAN=1234Ativo;NORMAL=" gives
    // "Ativo".
    s.scan = Entre(texto, QStringLiteral("SCAN="), QStringLiteral("NORMAL="), 4);
    // The equals sign in the key matters: it keeps the mode value NORMAL, read above, from being
    // taken for this key.
    s.sefaz = Entre(texto, QStringLiteral("NORMAL="), QStringLiteral("[Estatística]"), 4);
    return s;
}

QString ServicoContingencia(const QString& uf)
{
    // Differs from the components' lists in ServicoContingenciaComponente: CE, PA and PI get
    // SVC-RS here and SVC-AN there. An unlisted or blank state also falls to SVC-RS.
    static const QStringList nacionais{"AC", "AL", "AP", "DF", "ES", "MG", "PB", "RJ",
                                       "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    return nacionais.contains(uf.trimmed().toUpper()) ? QStringLiteral("SVC-AN") : QStringLiteral("SVC-RS");
}

QStringList ModosNFe(const QString& svc)
{
    // The order is the one ItemDoModo answers for: 0, 1, 2, 3.
    return {QStringLiteral("Normal"), QStringLiteral("FS-DA"), svc, QStringLiteral("EPEC")};
}

QString ServicoContingenciaComponente(const QString& uf)
{
    static const QStringList svcAn{"AC", "AL", "AP", "CE", "DF", "ES", "MG", "PA", "PB", "PI",
                                   "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    static const QStringList svcRs{"AM", "BA", "GO", "MA", "MS", "MT", "PE", "PR"};
    const QString u = uf.trimmed().toUpper();
    if (svcAn.contains(u))
        return QStringLiteral("SVC-AN");
    if (svcRs.contains(u))
        return QStringLiteral("SVC-RS");
    return {};
}

QStringList ModosNFeComponente(const QString& uf)
{
    // FS-DA needs no authoriser at hand: every state offers it.
    QStringList modos{QStringLiteral("Normal"), QStringLiteral("FS-DA")};
    const QString svc = ServicoContingenciaComponente(uf);
    // For a state in neither list the service is left out, and EPEC moves from position 3 to 2.
    if (!svc.isEmpty())
        modos << svc;
    modos << QStringLiteral("EPEC");
    return modos;
}

std::optional<int> ItemDoModo(const QString& modoServidor)
{
    const QString m = modoServidor.trimmed().toUpper();
    if (m == u"NORMAL")
        return 0;
    if (m == u"FSDA" || m == u"FS")
        return 1;
    if (m == u"SVCAN" || m == u"SVCRS")
        return 2;
    if (m == u"EPEC")
        return 3;
    // No item, rather than 0, so that an unknown text is not shown as Normal.
    return std::nullopt;
}

QStringList ModosCTe()
{
    return {QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("SVC-RS"), QStringLiteral("SVC-SP")};
}

QStringList ModosCTeComponente(const QString& uf)
{
    return cte::ModosEmissaoCTe(uf);
}

QStringList ModosMDFe()
{
    return {QStringLiteral("Normal"), QStringLiteral("Contingência")};
}

QString CaminhoTipo(TipoDocumento tipo)
{
    switch (tipo) {
    case TipoDocumento::CTe:
        return QStringLiteral("cte");
    case TipoDocumento::MDFe:
        return QStringLiteral("mdfe");
    case TipoDocumento::NFSe:
        return QStringLiteral("nfse");
    case TipoDocumento::NFe:
        break;
    }
    return QStringLiteral("nfe");
}

std::optional<int> ItemDoModoTipo(TipoDocumento tipo, const QString& modoServidor)
{
    const QString m = modoServidor.trimmed().toUpper();
    switch (tipo) {
    case TipoDocumento::CTe:
        // The CT-e list has SVC-RS at 2 and SVC-SP at 3, so its own modes are settled before the
        // shared mapping, which would answer 2 for SVCAN and 3 for EPEC.
        if (m == u"SVCSP")
            return 3;
        if (m == u"SVCRS")
            return 2;
        if (m == u"SVCAN" || m == u"EPEC")
            return std::nullopt;  // not on the CT-e list
        return ItemDoModo(m);
    case TipoDocumento::MDFe:
        if (m == u"NORMAL")
            return 0;
        if (m == u"CONTINGENCIA" || m == u"CONTINGÊNCIA")
            return 1;
        return std::nullopt;
    case TipoDocumento::NFe:
    case TipoDocumento::NFSe:
        break;
    }
    return ItemDoModo(m);
}

QString ModoOperacaoConfig(const QString& resposta)
{
    // Splitting on runs of line breaks treats CRLF and LF alike.
    for (const QString& linha : resposta.split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
        const qsizetype igual = linha.indexOf(u'=');
        // A line without "=" or with nothing before it is passed over, and the first match wins. "
        // modooperacao = svcan" gives "SVCAN".
        if (igual > 0 && linha.left(igual).trimmed().compare(u"ModoOperacao", Qt::CaseInsensitive) == 0)
            return linha.mid(igual + 1).trimmed().toUpper();
    }
    return {};
}

int CodigoFormaEmissao(int item, const QString& texto)
{
    // The position is tested before the text, so item 1 gives 5 whatever its text; a caller with
    // item -1 is judged by the text alone.
    if (item == 1)
        return 5;
    if (texto == u"FS-DA")
        return 5;
    if (texto == u"SVC-AN")
        return 6;
    if (texto == u"SVC-RS")
        return 7;
    if (texto == u"EPEC")
        return 4;
    return 1;
}

QString ModoParaServidor(const QString& descricao)
{
    if (descricao == u"FS-DA")
        return QStringLiteral("FSDA");
    if (descricao == u"SVC-AN")
        return QStringLiteral("SVCAN");
    if (descricao == u"SVC-RS")
        return QStringLiteral("SVCRS");
    // Names such as "Normal" and "EPEC" go through unchanged, with their case.
    return descricao;
}

QString MensagemModoAlterado(const QString& modo, bool soNestaJanela)
{
    if (modo.toUpper() != u"NORMAL")
        return QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + modo +
               QStringLiteral("\nInforme o Motivo da Contingência.") +
               (soNestaJanela ? QStringLiteral("\nO modo vale enquanto esta janela estiver aberta: o Gerenciador "
                                               "e-Doc aberto de novo começa no modo Normal.")
                              : QString());
    return QStringLiteral("Modo de Emissão alterado com sucesso para ") + modo;
}

QStringList MotivosContingencia(const QString& lista)
{
    QStringList motivos;
    for (const QString& parte : lista.split(u';'))
        if (!parte.trimmed().isEmpty())
            motivos << parte.trimmed();
    return motivos;
}

std::optional<QString> CertificadoVencido(const QString& resposta)
{
    // The search runs on an uppercase copy but the cut is made on the answer itself, which keeps
    // its case. The phrase takes 22 of the 43 characters, leaving 21 for what follows it; a
    // shorter answer gives what it has.
    const qsizetype onde = resposta.toUpper().indexOf(QStringLiteral("CERTIFICADO VENCIDO EM"));
    if (onde < 0)
        return std::nullopt;
    return QStringLiteral("Atenção! ") + resposta.mid(onde, 43);
}

std::optional<ControleEpec> LeControleEpec(int ativaControle, int intervaloMinutos)
{
    // A control that is off is a valid answer, inactive with interval 0, and differs from the
    // empty optional below.
    if (ativaControle != 1)
        return ControleEpec{};
    if (intervaloMinutos <= 0)
        return std::nullopt;
    // Minutes to milliseconds: 5 gives 300000. The product has to fit an int, which holds up to
    // 35791 minutes.
    return ControleEpec{true, intervaloMinutos * 60000};
}

QString TextoPendentesEpec(int quantidade)
{
    return QStringLiteral("Documentos em Contingência não Autorizados: %1 (Transmitir)").arg(quantidade);
}

AvisoCertificado AvisoVencimentoCertificado(std::optional<QDate> validade, int diasRestantes, int diasNotificacao)
{
    // Tested first because the day count means nothing without a valid date. The count comes from
    // the caller and is not worked out from the date here.
    if (!validade || !validade->isValid())
        return {QStringLiteral("Data de Validade do Certificado não encontrada!"), false};
    if (diasRestantes < 0)
        return {QStringLiteral("O Certificado Digital expirou!"), true};
    if (diasRestantes == 0)
        return {QStringLiteral("O Certificado Digital Vence Hoje!"), true};
    // The threshold itself does not warn: with 30 days configured, 30 left gives the empty answer
    // and 29 gives the warning.
    if (diasRestantes < diasNotificacao)
        return {QStringLiteral("Faltam %1 Dia(s) para vencer o Certificado Digital!").arg(diasRestantes), true};
    return {};
}

TextoFalha FormataFalhaComunicacao(const QString& texto)
{
    // 99 characters still get the large layout; 100 get the small one.
    if (texto.size() > 99)
        return {texto, 8, false};
    return {QStringLiteral("\n\n") + texto, 12, true};
}

QString MensagemFalhaComunicacao(const QString& erro)
{
    return QStringLiteral("Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo. [") + erro +
           u']';
}

} // namespace ne::edoc::janelas
