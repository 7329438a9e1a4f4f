#pragma once
// The emission mode in its two stores: at the e-document manager server,
// per document kind (read, switched, its service status read), and in the
// point of sale's database, per point of sale (the emission type written to
// every active point of sale of the company, and each change logged). The
// point of sale asks for these around a contingency; none of them calls the
// others.
#include "edoc/cupom/cupom_edoc.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace ne::ui {
class ComboBox;
class PromptService;
}

namespace ne::edoc::sat {

// The manager's NFC-e mode for an emission type: 1 "1", 5 "FSDA", 9 "10"
// (the offline contingency); any other type has none.
QString ModoManagerNFCe(const QString& tipoEmissao);
// The NF-e status text read: as the NFC-e's, with the NF-e's contingency
// modes (SVC-AN and EPEC 4, SVC-RS 5) and its own layout of the situations.
cupom::TStatusNFCe ValidarStatusNFeParametros(const QString& retorno, cupom::TStatusNFCe status = {});

class ModosEmissao {
public:
    // `road`: its manager settings applied (setarParametrosEDocNFCe);
    // `banco`: the point of sale's connection (none: the module's database).
    explicit ModosEmissao(cupom::CupomEdoc& road, data::Database* banco = nullptr);

    // The manager's NFC-e service answers, and without an exception; a
    // manager that cannot be reached or stays silent past the limits is not.
    bool verificarManagerAtivoNFCe();
    // The manager's configuration lines of the kind, as it answers them.
    QString ConsultaFormaEmissaoNFCE();
    QString ConsultaFormaEmissaoNFE();
    // Switch the manager's NFC-e mode to the emission type's
    // (ModoManagerNFCe). A refusal or failure shows "Problemas ao alterar
    // Modo!" and its text; true when the manager took it.
    bool SetarModoManagerNFCe(const QString& tipoEmissao, ui::PromptService& prompts);
    // Switch the manager's NF-e mode ("FS-DA" is "FSDA" there) and tell the
    // user; the same refusal otherwise. Nothing for an empty mode.
    bool AlterarModoNFeParametros(const QString& modo, ui::PromptService& prompts);
    // The service status read, the answer on the tape. An exception answer
    // raises; the NF-e's with an expired certificate is only warned about.
    cupom::TStatusNFCe ConsultarStatusNFCe(ui::RoadLog& fita);
    cupom::TStatusNFCe ConsultarStatusNFe(ui::RoadLog& fita);
    // The NF-e status answer; empty when the certificate expired.
    QString ConsultarStatusNFeParametros(ui::PromptService& prompts);

    // The company's contingency reasons, in their order.
    QStringList MotivosContingenciaNFCe() const;
    // The same, after what the combo lists; none stays selected.
    void CarregarMotivosContingenciaNFCe(ui::ComboBox& combo);

    // Every active point of sale of the company takes the emission type,
    // the reason and the date (none, or an invalid one: no date), committed
    // on the chosen connection.
    void AtualizarTipoEmissaoPDVs(const QString& tipoEmissao, cupom::TTipoConexao tipoConexao, double codigoEmpresa,
                                  const QString& motivo, const QDateTime& dataContingencia);
    // One log row per active online point of sale of the company: the one
    // that changed keeps the reason, the others say which one changed it.
    void InserirLogTipoEmissao(double sequencialPdv, double tipoEmissao, double idUsuario, double codigoEmpresa,
                               const QString& motivo, const QString& usuario, const QString& contingenciaForma,
                               cupom::TTipoConexao tipoConexao);

private:
    QString Pede(const QString& caminho, const QByteArray& consulta);
    bool AlteraModo(const QString& caminho, const QByteArray& consulta, ui::PromptService& prompts);
    data::Database& Conexao(cupom::TTipoConexao tipoConexao);

    cupom::CupomEdoc& road_;
    data::Database* banco_;
};

} // namespace ne::edoc::sat
