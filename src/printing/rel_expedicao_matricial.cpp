// The load lists on the dot-matrix printer ("&Matricial"): per load list a
// header, the orders' items by customer and, per loading place, the product
// summary of that place, on 80 columns by 66 lines of continuous form.
//
// Each loading place of a load list gets exactly one summary and every page
// exactly one footer: the floor checks the summary of each place against
// what it loaded, and a page footer counts the pages of the job.
#include "printing/rel_expedicao.h"

#include "core/string_utils.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/util/format.h"

namespace ne::printing {
namespace {

using report::comp12;
using report::comp17;
using report::expandido;

// The last line items and summary rows may take; the footer sits on 63.
constexpr int kUltimaLinhaCorpo = 60;
constexpr int kLinhaRodapeMatricial = 63;
const QString kMascaraQuantidadeMatricial = QStringLiteral("#####,##0.00");

// What the header of a load list prints, taken from its first row of a
// loading place so that a page break inside that place (or inside its
// summary, when the rows have moved on) repeats the same header.
struct CabecalhoMatricial {
    QString romaneio, agente, cidadeAgente, ufAgente, data, pedidos;
    bool comInvoice = false;
    QString invoice, ordemVenda, container, observacoes, localEmbarque;
};

class RomaneioMatricial {
public:
    RomaneioMatricial(TF_Rel_Expedicao& form, report::ITextPrintEngine& motor)
        : form_(form), q_(*form.Q_Relatorio), motor_(motor)
    {
    }

    // Every load list of the detail rows, each from a page of its own.
    void Imprime()
    {
        pagina_ = 0;
        q_.First();
        bool primeira = true;
        while (!q_.Eof()) {
            if (!primeira)
                motor_.Novapagina();
            primeira = false;
            BlocoDoRomaneio();
        }
    }

private:
    QString Texto(const char16_t* campo) const { return q_.FieldByName(campo).AsString(); }

    CabecalhoMatricial LeCabecalho() const
    {
        CabecalhoMatricial c;
        c.romaneio = Texto(u"SEQUENCIAL_ROMANEIO");
        c.agente = Texto(u"AGENTE");
        c.cidadeAgente = Texto(u"CIDADE_AGENTE");
        c.ufAgente = Texto(u"UF_AGENTE");
        c.data = Texto(u"DATA");
        c.pedidos = Texto(u"PEDIDO");
        c.comInvoice = !q_.FieldByName(u"NUMERO_INVOICE").IsNull();
        c.invoice = Texto(u"NUMERO_INVOICE");
        c.ordemVenda = Texto(u"ID_ORDEM_VENDA");
        c.container = Texto(u"NUMERO_CONTAINER");
        c.observacoes = Texto(u"OBSERVACOES");
        c.localEmbarque = Texto(u"LOCAL_EMBARQUE");
        return c;
    }

    void Cabecalho()
    {
        const CabecalhoMatricial& c = cabecalho_;
        motor_.ImpF(3, 25, QStringLiteral("Expedição - Romaneio: ") + c.romaneio, expandido);
        motor_.ImpF(4, 2, QStringLiteral("Empresa: ") + form_.combo_empresas->Text(), report::normal);
        motor_.ImpF(5, 2, QStringLiteral("Romaneio: ") + c.romaneio, report::normal);
        motor_.ImpF(6, 2, QStringLiteral("Agente: ") + c.agente, report::normal);
        motor_.ImpF(6, 40, QStringLiteral("Cidade: ") + c.cidadeAgente, report::normal);
        motor_.ImpF(6, 70, QStringLiteral("UF: ") + c.ufAgente, report::normal);
        motor_.ImpF(7, 2, QStringLiteral("Data: ") + c.data, report::normal);
        motor_.ImpF(8, 2, QStringLiteral("Pedido: ") + c.pedidos, report::normal);
        linha_ = 9;
        if (c.comInvoice) {
            motor_.ImpF(9, 2, QStringLiteral("Invoice: ") + c.invoice, report::normal);
            motor_.ImpF(10, 2, QStringLiteral("Ordem Venda: ") + c.ordemVenda, report::normal);
            motor_.ImpF(11, 2, QStringLiteral("Container: ") + c.container, report::normal);
            linha_ = 12;
        }
        motor_.ImpF(linha_, 2, QStringLiteral("Observação: ") + c.observacoes, report::normal);
        ++linha_;
        motor_.ImpF(linha_, 2, QStringLiteral("Local Embarque : ") + c.localEmbarque, comp12);
        linha_ += 2;
    }

    void Rodape()
    {
        ++pagina_;
        motor_.ImpF(kLinhaRodapeMatricial, 2, QStringLiteral("Vorna - Sistemas Corporativos"), comp12);
        motor_.ImpF(kLinhaRodapeMatricial, 74, QStringLiteral("Pag: ") + QString::number(pagina_), comp12);
    }

    // The footer of the page, a new page and the header again.
    void QuebraPagina()
    {
        Rodape();
        motor_.Novapagina();
        Cabecalho();
    }

    void TitulosItens()
    {
        motor_.ImpF(linha_, 2, QStringLiteral("Carrg."), comp12);
        motor_.ImpF(linha_, 10, QStringLiteral("Cliente Nome Fantasia"), comp12);
        motor_.ImpF(linha_, 32, QStringLiteral("Produto"), comp12);
        motor_.ImpF(linha_, 65, QStringLiteral("QTDE"), comp12);
        motor_.ImpF(linha_, 70, QStringLiteral("Unid."), comp12);
        ++linha_;
    }

    void Cliente()
    {
        motor_.ImpF(linha_, 2, Texto(u"DESCRICAO_ORDEM_CARREGAMENTO"), comp17);
        motor_.ImpF(linha_, 10, Texto(u"NOME_FANTASIA_CLIENTE"), comp17);
    }

    // The quantity in the unit printed beside it: kilos for a product sold
    // by weight, as the loading report shows it (its box count read "KG"
    // would send a fraction of the order).
    void Item()
    {
        motor_.ImpF(linha_, 32, Texto(u"DESCRICAO_PRODUTO"), comp12);
        motor_.ImpF(linha_, 64,
                    core::EspacosEsquerda(
                        FormatFloat(kMascaraQuantidadeMatricial, q_.FieldByName(u"QUANTIDADE_EXIBIR").AsFloat()), 8),
                    comp17);
        motor_.ImpF(linha_, 72, Texto(u"CODIGO_UNIDADE_MEDIDA"), comp17);
        motor_.ImpF(linha_, 74, Texto(u"TIPO_EMBARQUE"), comp17);
        ++linha_;
    }

    // One load list: its items place by place, each place closed by its
    // summary and the page's footer; a place after the first, and a full
    // page, go on with the header, the headings and the customer again.
    void BlocoDoRomaneio()
    {
        const QString romaneio = Texto(u"SEQUENCIAL_ROMANEIO");
        cabecalho_ = LeCabecalho();
        Cabecalho();
        TitulosItens();
        QString cliente;
        bool topoDaPagina = true;
        for (;;) {
            if (topoDaPagina || Texto(u"CODIGO_CLIENTE") != cliente)
                Cliente();
            topoDaPagina = false;
            cliente = Texto(u"CODIGO_CLIENTE");
            const QString local = Texto(u"LOCAL_EMBARQUE");
            Item();
            q_.Next();
            const bool mesmoRomaneio = !q_.Eof() && Texto(u"SEQUENCIAL_ROMANEIO") == romaneio;
            if (!mesmoRomaneio) {
                ++linha_;
                ResumoLocal(local, romaneio);
                Rodape();
                return;
            }
            if (Texto(u"LOCAL_EMBARQUE") != local) {
                ResumoLocal(local, romaneio);
                Rodape();
                motor_.Novapagina();
                cabecalho_ = LeCabecalho();
                Cabecalho();
            } else if (linha_ > kUltimaLinhaCorpo) {
                QuebraPagina();
            } else {
                continue;
            }
            TitulosItens();
            topoDaPagina = true;
        }
    }

    void TitulosResumo()
    {
        motor_.ImpF(linha_, 5, QStringLiteral("Produto"), comp12);
        motor_.ImpF(linha_, 56, QStringLiteral("Total(Unidades)"), comp12);
        motor_.ImpF(linha_, 70, QStringLiteral("Total(Quilos)"), comp12);
        ++linha_;
    }

    void Totais(double quantidade, double peso)
    {
        motor_.ImpF(linha_, 63, core::EspacosEsquerda(FormatFloat(kMascaraQuantidadeMatricial, quantidade), 8), comp17);
        motor_.ImpF(linha_, 74, core::EspacosEsquerda(FormatFloat(u"0.000", peso), 10), comp17);
        ++linha_;
    }

    // The products of one loading place of the load list, boxes and pieces
    // each with its totals; a full page goes on after the header.
    void ResumoLocal(const QString& local, const QString& romaneio)
    {
        data::Query& r = *form_.Q_ResumoLocalEmbarque;
        r.Close();
        r.ParamByName(u"LOCAL_EMBARQUE").SetAsInteger(local.toInt());
        r.ParamByName(u"SEQUENCIAL_ROMANEIO").SetAsInteger(romaneio.toInt());
        r.ParamByName(u"TIPO_EMBALAGEM").SetAsString({});
        r.ParamByName(u"ORDENAR_CODIGO").SetAsInteger(form_.chkOrdenarResumo->Checked() ? 1 : 0);
        r.Open();
        ++linha_;
        if (linha_ > kUltimaLinhaCorpo - 1)
            QuebraPagina();
        motor_.ImpF(linha_, 2, QStringLiteral("Resumo por Produto - Local Embarque ") + local, report::normal);
        ++linha_;
        while (!r.Eof()) {
            const QString tipo = r.FieldByName(u"TIPO_RESUMO").AsString();
            if (linha_ > kUltimaLinhaCorpo - 1)
                QuebraPagina();
            TitulosResumo();
            double quantidade = 0;
            double peso = 0;
            while (!r.Eof() && r.FieldByName(u"TIPO_RESUMO").AsString() == tipo) {
                if (linha_ > kUltimaLinhaCorpo) {
                    QuebraPagina();
                    TitulosResumo();
                }
                motor_.ImpF(linha_, 2, tipo, comp12);
                motor_.ImpF(linha_, 8, FormatFloat(u"0000", r.FieldByName(u"CODIGO_PRODUTO").AsFloat()), comp17);
                motor_.ImpF(linha_, 13, r.FieldByName(u"DESCRICAO_PRODUTO").AsString(), comp12);
                motor_.ImpF(linha_, 63,
                            core::EspacosEsquerda(
                                FormatFloat(kMascaraQuantidadeMatricial, r.FieldByName(u"QUANTIDADE").AsFloat()), 8),
                            comp17);
                motor_.ImpF(linha_, 74,
                            core::EspacosEsquerda(FormatFloat(u"0.000", r.FieldByName(u"PESO").AsFloat()), 10), comp17);
                quantidade = r.FieldByName(u"QUANTIDADE_ACUMULADA").AsFloat();
                peso = r.FieldByName(u"PESO_ACUMULADO").AsFloat();
                ++linha_;
                r.Next();
            }
            if (linha_ > kUltimaLinhaCorpo)
                QuebraPagina();
            Totais(quantidade, peso);
        }
    }

    TF_Rel_Expedicao& form_;
    data::Query& q_;
    report::ITextPrintEngine& motor_;
    CabecalhoMatricial cabecalho_;
    int linha_ = 0;
    int pagina_ = 0;
};

} // namespace

void TF_Rel_Expedicao::SpeedButton1Click()
{
    ExigeSelecao();
    ColetaSelecionados();
    PreparaItens();
    // Nothing to load: no blank pages of headers go to the printer.
    AbreItens();
    RDprint1.SetFonteTamanhoPadrao(report::FonteTamanho::S10cpp);
    RDprint1.SetTamanhoQteLPP(report::TamanhoLPP::Seis);
    RDprint1.SetTamanhoQteLinhas(66);
    RDprint1.SetTamanhoQteColunas(80);
    RDprint1.Abrir();
    // A job that failed half-way is dropped, never printed as if whole.
    try {
        RomaneioMatricial(*this, RDprint1).Imprime();
    } catch (...) {
        RDprint1.Abortar();
        throw;
    }
    RDprint1.Fechar();
}

} // namespace ne::printing
