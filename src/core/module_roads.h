#pragma once
// What core's exports ask of later folders: the workbench window and the
// customer print layouts. Each is registered on the road registry by the
// folder that builds it.
#include "core/road_registry.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class QWidget;

namespace ne::ui {
class Form;
}

namespace ne::core {

// The workbench TF_Nota_Entrada_Novo.
class IWorkbenchNotaEntrada {
public:
    virtual ~IWorkbenchNotaEntrada() = default;
    // Creates the workbench owned by the application. The global
    // F_Nota_Entrada_Novo is assigned before the form's create handler runs,
    // so that the forms that handler creates reach the workbench.
    virtual ne::ui::Form* Cria() = 0;

    static QString RoadDescription(const QString&)
    {
        return QStringLiteral("a tela \"Notas Entrada\" não faz parte desta versão do módulo.");
    }
};

// A customer layout that prints one incoming invoice, keyed by its routine's
// name ("ImprimeNotaEntradaSolbrek"). Its arguments are the export's,
// unchanged: the owner component, the host's print engine and the invoice
// key SEQUENCIAL_NOTA_ENTRADA.
class ILayoutImpressao {
public:
    virtual ~ILayoutImpressao() = default;
    virtual void Imprime(QObject* owner, void* printEngine, double sequencialNotaEntrada) = 0;

    static QString RoadDescription(const QString& routine)
    {
        return QStringLiteral("layout de impressão ") + routine;
    }
};

// The layout routine behind the print export of that name
// ("ex_imprime_nota_entrada_marqueb" gives "ImprimeNotaEntradaMarqueb");
// empty for a name that is no print export of the module.
QString RotinaDaExportacaoImpressao(const QString& exportacao);

// A document model of the database filled without a window: the filled
// copies of model `modelo`, with the parameter values given (name, text),
// are written into `pasta`; returns how many.
class IDocumentoModelo {
public:
    virtual ~IDocumentoModelo() = default;
    virtual int GravaDocumentos(double modelo, const QList<QPair<QString, QString>>& parametros, const QString& pasta) = 0;
    // The same model printed as its print button prints it; a printing
    // error reaches the caller.
    virtual void Imprime(double modelo, const QList<QPair<QString, QString>>& parametros) = 0;

    static QString RoadDescription(const QString&) { return QStringLiteral("impressão de documentos"); }
};

// The sanitary certificate (tipo 1) or transit guide (tipo 0) of an
// outgoing note, printed by the configured customer routine without a
// window; the page's journal goes to `diario`. Returns the pages.
class ICertificadoSanitario {
public:
    virtual ~ICertificadoSanitario() = default;
    virtual int Imprime(double sequencialNotaSaida, int tipo, const QString& diario) = 0;

    static QString RoadDescription(const QString&) { return QStringLiteral("impressão de certificados e guias"); }
};

// The same print through its dialog over `dono`: the clerk chooses
// certificate or guide, fills seal, transport and copies, and prints.
class IDialogoCertificadoSanitario {
public:
    virtual ~IDialogoCertificadoSanitario() = default;
    virtual void Abre(QWidget* dono, double sequencialNotaSaida) = 0;

    static QString RoadDescription(const QString&) { return QStringLiteral("impressão de certificados e guias"); }
};

// The trip-monitoring form of a load list, shown by the host's "viagem"
// command; with `imagem` the form is painted into that PNG instead of shown.
class IMonitoramentoViagem {
public:
    virtual ~IMonitoramentoViagem() = default;
    // `empresa` 0: the load list's own company.
    virtual void Mostra(int empresa, double romaneio, const QString& imagem) = 0;

    static QString RoadDescription(const QString&) { return QStringLiteral("monitoramento de viagens"); }
};

// The dispatch reports the e-document managers print, run without a window
// for the host: `saida` 1 a PDF file, 2 a journal of the pages' texts, 3 a
// printer (`destino` its name, empty: the default one); returns the pages.
class IRelatoriosExpedicao {
public:
    virtual ~IRelatoriosExpedicao() = default;
    // The drivers' stub list of a load list for the company and the date.
    virtual int RelacaoCanhotos(int empresa, int romaneio, const QString& data, int saida, const QString& destino) = 0;
    // The loading report of the load lists of the company and the date, on
    // the band report (with its product summary) or on the dot-matrix
    // engine; `opcoes` the form's boxes, bit 1 the summary per product
    // line, 2 ordered by product code, 4 the line preferences, 8 the
    // observations per order.
    virtual int RomaneioCarregamento(int empresa, const QString& data, const QList<int>& romaneios, int opcoes,
                                     bool matricial, int saida, const QString& destino) = 0;
    // The loading report of every load list of the company from the first
    // day to the last (dd/mm/yyyy), whatever the manager selected, on the
    // band report. Refused where the reports do not offer it.
    virtual int RomaneioCarregamentoDoPeriodo(int /*empresa*/, const QString& /*dataInicial*/,
                                              const QString& /*dataFinal*/, int /*saida*/, const QString& /*destino*/)
    {
        throw EFuncaoIndisponivel(QStringLiteral("romaneio de carregamento por período"));
    }

    static QString RoadDescription(const QString&) { return QStringLiteral("relatórios de expedição"); }
};

// The transfer of shipped boxes from the order of a cancelled sale to the
// order that invoices it again, and its undo, as the invoice cancellation
// dialogs run them.
class ITransferenciaEtiquetas {
public:
    virtual ~ITransferenciaEtiquetas() = default;
    // Shows the transfer dialog for the two orders (modal); true when the
    // origin order kept no box.
    virtual bool Transfere(double pedidoOrigem, double pedidoDestino) = 0;
    // Every box of the destination back to the origin, without a window;
    // false (after its message) when some must stay.
    virtual bool Desfaz(double pedidoOrigem, double pedidoDestino) = 0;

    static QString RoadDescription(const QString&) { return QStringLiteral("transferência de etiquetas expedidas"); }
};

// The traceability export of a load list, which the e-document managers run
// after a batch, without a window. Raises the export's error (a settings
// message, or "Falha no envio do XML. Erro: ..." after the notice).
class IRastreabilidade {
public:
    virtual ~IRastreabilidade() = default;
    virtual void IntegrarSafeTrace(int empresa, double romaneio) = 0;

    static QString RoadDescription(const QString&) { return QStringLiteral("exportação de rastreabilidade"); }
};

// The delivery-tracking road of a load list (layout "R"), which the
// e-document managers run after sending a batch's invoices and after
// cancelling invoices; both update the load list row. Each outcome is a
// message for the manager's log (empty when the road is off for the
// company); `codigo` is the service's trip number or the cancel's Id, -1
// unless the service answered.
class IMonitoramentoEntregas {
public:
    struct Resultado {
        QString xmlEnvio, xmlRetorno, mensagem;
        int codigo = -1;
    };
    virtual ~IMonitoramentoEntregas() = default;
    virtual Resultado Envia(int empresa, double romaneio) = 0;
    virtual Resultado Cancela(int idViagem, const QString& identificador, const QString& cnpj, int empresa) = 0;

    static QString RoadDescription(const QString&) { return QStringLiteral("monitoramento de entregas"); }
};

// The NF-e text file of notes of one document kind for the outside emitter
// program.
class ITextoNFe {
public:
    virtual ~ITextoNFe() = default;
    // The emission function of a window: the progress over `dono`, the
    // messages and the list of notes without text shown to the user.
    virtual void Emite(QWidget* dono, const QList<double>& chaves, const QString& tipo) = 0;
    // For a caller without a window (the host's "nfe-texto"): what the user
    // would read goes to `relato`, one line each. Returns the notes written.
    virtual int Gera(const QList<double>& chaves, const QString& tipo,
                     const std::function<void(const QString&)>& relato) = 0;

    static QString RoadDescription(const QString&) { return QStringLiteral("texto NF-e para o emissor"); }
};

} // namespace ne::core
