#pragma once
// What the manager windows read from the e-document manager's answers about
// the NF-e service: the status text, the emission mode and its list, the
// contingency reasons, an expired certificate, the EPEC control's interval,
// and the certificate band's warning. Plain functions; the windows show
// what they answer.
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace ne::edoc::janelas {

// The manager server's status text: "AMBIENTE=", "MODOATUAL=", "SCAN=",
// "NORMAL=", "[Estatística]".
struct StatusServico {
    QString ambiente;
    QString modo;
    QString scan;
    QString sefaz;
};
StatusServico LeStatusServico(const QString& resposta);

// The company's contingency service: "SVC-AN" for the states on the national
// environment, "SVC-RS" for the others.
QString ServicoContingencia(const QString& uf);
// "Normal", "FS-DA", the company's SVC, "EPEC".
QStringList ModosNFe(const QString& svc);
// The fiscal components' own choice of the contingency service by state
// ("SVC-AN", "SVC-RS", "" for a state in neither list) and their mode list:
// "Normal", "FS-DA", that service, "EPEC".
QString ServicoContingenciaComponente(const QString& uf);
QStringList ModosNFeComponente(const QString& uf);
// The list item of a mode the server reports ("Normal" 0, "FSDA"/"FS" 1,
// "SVCAN"/"SVCRS" 2, "EPEC" 3); none for another text.
std::optional<int> ItemDoModo(const QString& modoServidor);
// The CT-e tabs' mode lists: the server's four ("Normal", "FS-DA", "SVC-RS",
// "SVC-SP"), the components' by the company's state ("Normal", "FS-DA", its
// service, "EPEC", "NFF"); the MDF-e's "Normal" and "Contingência".
QStringList ModosCTe();
QStringList ModosCTeComponente(const QString& uf);
QStringList ModosMDFe();
// The document a tab lists, which decides its mode list, its status and
// whether the EPEC alert (NF-e only) applies.
enum class TipoDocumento { NFe, CTe, MDFe, NFSe };
// The path segment of the manager server for the kind ("nfe", "cte"...).
QString CaminhoTipo(TipoDocumento tipo);
// The list item of the mode the server reports for the kind: NF-e as
// ItemDoModo; CT-e "SVCSP" 3; MDF-e "NORMAL" 0, "CONTINGENCIA" 1.
std::optional<int> ItemDoModoTipo(TipoDocumento tipo, const QString& modoServidor);
// The "ModoOperacao=" line of a getconfig answer.
QString ModoOperacaoConfig(const QString& resposta);
// The emission form code of the list's item and text (1 normal, 4 EPEC,
// 5 FS-DA, 6 SVC-AN, 7 SVC-RS) and the name the server takes for it; on
// the server's list FS-DA is known by its place (item 1), elsewhere by its
// text (item -1).
int CodigoFormaEmissao(int item, const QString& texto);
QString ModoParaServidor(const QString& descricao);
// `soNestaJanela`: the fiscal components keep the mode in the open window
// only, and the clerk is told so.
QString MensagemModoAlterado(const QString& modo, bool soNestaJanela = false);

// The reasons list, ";"-separated: the non-blank parts, trimmed.
QStringList MotivosContingencia(const QString& lista);

// "Atenção! " and the 43 characters from "CERTIFICADO VENCIDO EM" when the
// answer says the certificate expired.
std::optional<QString> CertificadoVencido(const QString& resposta);

// The EPEC control's interval in ms; none when the control is on without
// an interval (the window warns and stops the timer).
struct ControleEpec {
    bool ativo = false;
    int intervaloMs = 0;
};
std::optional<ControleEpec> LeControleEpec(int ativaControle, int intervaloMinutos);
inline const QString kEpecSemIntervalo = QStringLiteral(
    "Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da NFe. Por favor Verique!");
QString TextoPendentesEpec(int quantidade);

// The certificate band: days left against the warning threshold.
struct AvisoCertificado {
    QString texto;
    bool vermelho = false;
};
AvisoCertificado AvisoVencimentoCertificado(std::optional<QDate> validade, int diasRestantes, int diasNotificacao);

// The failure panel's layout: a long text small and left-aligned, a short
// one large, bold and centred after two empty lines.
struct TextoFalha {
    QString texto;
    int tamanho = 12;
    bool centralizado = true;
};
TextoFalha FormataFalhaComunicacao(const QString& texto);
QString MensagemFalhaComunicacao(const QString& erro);

} // namespace ne::edoc::janelas
