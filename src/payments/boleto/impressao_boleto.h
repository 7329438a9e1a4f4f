#pragma once
// The slip form of the e-document managers: for the invoices or titles the
// caller listed, each title's stored slip is reused or a new one generated
// (number, range warning, filling, homologation check, PIX, PDF, storage,
// notice), and the run's slips are merged into one file that is shown or
// printed. Never shown itself: its messages go through the caller's prompt
// service, a dialog when a clerk watches and a red line of the road's log
// otherwise. The caller owns it, says which manager tab it shows, fills the
// list of invoices (key 9) or titles (key 10) before a run and clears it
// afterwards.
#include "payments/boleto/cobrebemx.h"
#include "payments/boleto/notificacao_boleto.h"
#include "platform/data/database.h"
#include "platform/ui/prompts.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace ne::payments::boleto {

struct ParametrosPreenchimento;

enum TOperacaoBoleto { opEnviar = 0, opReenviar = 1, opVisualizar = 2 };

// The tab of the manager window the call comes from: its NF-e and NFS-e tabs
// list invoices, which take the design text of invoice titles only; the
// NFS-e tab views the titles themselves. Another tab, or no manager window,
// takes the text of loose titles too.
enum class AbaGerenciador { Outra, NFe, NFSe };

class TF_eDocImpressaoBoleto {
public:
    TF_eDocImpressaoBoleto(data::Database& db, ui::PromptService& prompts, AbaGerenciador aba = AbaGerenciador::Outra);

    int Imprimir = 1;     // 0: the merged file is opened instead of printed
    int Faturamento = 0;  // not 0: nothing is merged or printed at the end
    // Not 0: the run's slips are kept on this credit-bureau item instead of
    // with their titles.
    double ID_SERASA_PEFIN_ITEM = 0;
    // Where the notice's set-up messages go: the calling manager's log.
    std::function<void(const QString&)> logGerenciador;
    // The COM slip component of accounts that print through it; without
    // one, the module's own (CobreBemXLocal) prints such an account's slips.
    ComponenteCobreBemX* cobreBemX = nullptr;

    // True: only titles without a stored slip are handled and listed.
    void EnviaBoletoApenasSeNaoExistir(bool valor) { apenasSeNaoExistir_ = valor; }

    // The entry of every caller. Sends ("N") and resends reuse a stored slip
    // and announce it; viewing ("I") reuses it. `somenteGerado`: only stored
    // slips are collected, nothing is generated.
    bool GerenciarGeracaoBoleto(TOperacaoBoleto operacao, bool enviar, bool somenteLinhaDigitavel, bool somenteGerado);
    // The road: `origem` "A" for the listed invoices' titles, "M" for the
    // listed titles; `operacao` "N" or "I"; `regerar` generates even over a
    // stored slip (never for a title paying a supplier, nor after one). True
    // when every title ended well and the final print, when it ran, worked.
    bool GerarBoleto(const QString& origem, const QString& operacao, int opcaoValor, const QDate& dataBase,
                     const QString& justificativa, bool regerar, bool enviar, bool somenteLinhaDigitavel,
                     bool somenteGerado);

    // The newest stored slip of the title, written into the current run's
    // folder (one subfolder per title, so equal stored names stay apart);
    // empty when there is none.
    QString carregarBoleto(double titulo);
    // Opens (`visualizar`) or prints the title's newest stored slip; false
    // when it has none.
    bool ImprimeBoletoGerado(double titulo, bool visualizar);
    // The listed slips merged in order into "Merge.pdf" of the run's folder,
    // opened when the user prefers viewing documents or `Imprimir` is 0,
    // printed otherwise; "Nenhum Boleto a Ser Impresso!" for an empty list.
    // False when the merge fails.
    bool ImprimeBoletosGerados(const QStringList& boletos);

    // The folder of the current (or last) run's files.
    const QString& PastaExecucao() const { return pastaExecucao_; }

private:
    struct Execucao;
    bool ChecaTitulos(const QList<QVariantMap>& linhas, bool somenteLinhaDigitavel);
    bool TrataTitulo(Execucao& execucao, const QVariantMap& linha);
    bool GeraTitulo(Execucao& execucao, const QVariantMap& linha, bool notificar, QString& caminho);
    void ImprimeCobreBemX(const QVariantMap& linha, const ParametrosPreenchimento& doTitulo, const QString& nossoNumero);
    bool HomologacaoPermiteBoleto(const QVariantMap& linha, const ParametrosPreenchimento& doTitulo, double titulo);
    void Mensagem(const QString& texto, ui::MsgDlgType icone);
    void NovaPastaExecucao();

    data::Database& db_;
    ui::PromptService& prompts_;
    AbaGerenciador aba_;
    bool apenasSeNaoExistir_ = false;
    QString pastaExecucao_;
};

} // namespace ne::payments::boleto
