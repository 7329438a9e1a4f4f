#pragma once
// The TX2 text of one of the company's CT-e, as both roads send it: to the
// e-document manager server, or converted by the native engine. The main
// record comes from the CT-e view (VORNA_FIS.V_CTE), its sub-records from
// the CT-e's own tables, in the layout's order; the text is kept with the
// CT-e (ARQUIVO_TX2). The pre-send check tells in the road's log what SEFAZ
// would refuse in the CT-e's vehicles and ICMS.
#include <QString>
#include <QStringList>

#include <memory>

namespace ne::ui {
class RoadLog;
}

namespace ne::edoc::cte {

// One CT-e on its way to SEFAZ: its TX2 text (owned by the sender), its key
// and where it stands.
struct TCTe {
    int id_cte = 0;
    std::shared_ptr<QStringList> CTe;
    QString chave_acesso;
    QString descricaoFormaEmissao;
    QString situacao;
    QString descricao_situacao;
};

// The server path ends the CT-e with its payer's billing e-mails; the
// component path writes the reform's IBS/CBS while the reform is in force,
// and its own homologation text in layout 4.00.
enum class CaminhoCTe { Servidor, Componente };

// The next batch number (VORNA_FIS.SQ_CTE_NUMERO_LOTE); when the company's
// CT-e layout is before 4.00 the batch header lines go into `linhas`.
double MontarLoteCTe(QStringList& linhas, double codigoEmpresa);

// The CT-e's TX2 ("incluirCTe" ... "salvarCTe" and its sub-records) into
// `cte.CTe`, the key the view computes into `cte.chave_acesso`, and the text
// stored with the CT-e. Throws std::exception with the user's message (a
// blank key, a missing CSRT code).
void MontarTX2CTe(TCTe& cte, CaminhoCTe caminho, ui::RoadLog& log);

// The pre-send check; `rotulo` names the CT-e in the log lines. False when
// a field SEFAZ would refuse was found (each told in red).
bool ValidarCTe(const QString& rotulo, double idCte, ui::RoadLog& log);

// An empty text, or one of the states' (and "FN") two-letter codes in any case.
bool UfValida(const QString& uf);

// Keeps the text with the CT-e; a failure to store it never stops the send.
void GravarTX2CTe(const TCTe& cte);

} // namespace ne::edoc::cte
