#pragma once
// What the item's CFOP and ICMS code decide on the item form, as plain
// rules: which ICMS and fuel fields a monophasic code group lets the user
// type, the captions of the ICMS panel, the DIFAL tab, the ICMS highlighted
// on the supplier's document and the book-remark box when the code changes.
#include <QString>

#include <map>
#include <optional>

namespace ne::entry_invoice {

// The controls the monophasic code groups ("02" taxed, "15" taxed with
// retention of the blended biofuel, "53" deferred, "61" retained earlier)
// switch, and how an ordinary code leaves them.
enum class ControleMonofasico {
    AliquotaIcms,          // DBEdit4
    BaseIcms,              // DBEdit43
    LiberaBaseIcms,        // chkLiberadaBaseICMS
    BaseIbsCbs,            // bdeIBSBaseCalculo
    LiberaBaseIbsCbs,      // cbkIBSBaseCalculo
    ReducaoIcms,           // DBEdit16
    IcmsDiferido,          // edtIcmsDiferido
    AliquotaDesoneracao,   // Edt_AliquotaDesoneracao
    ValorDesoneracao,      // Edt_ValorDesoneracao
    LiberaDesoneracao,     // chkLiberadaValorDesoneracao
    IcmsDestacado,         // Edt_ValorIcmsDestacadoNfe
    LiberaQtdRetencao,     // CkB_Libera_qBCMonoReten
    LiberaValorRetencao,   // CkB_LiberavICMSMonoReten
    QtdRetencao,           // BEdt_qBCMonoReten
    ValorRetencao,         // Edt_vICMSMonoReten
    PercentualDestino,     // Edt_PercentualDestino
    AdRemRetencao,         // BEdt_adRemICMSReten
    MotivoReducaoAdRem,    // the reason of the ad rem reduction
    LiberaQtdRetido,       // CkB_LiberaqBCMonoRet
    LiberaValorRetido,     // CkB_LiberavICMSMonoRet
    QtdRetido,             // Edt_qBCMonoRet
    AdRemRetido,           // Edt_adRemICMSRet
    ValorRetido,           // Edt_vICMSMonoRet
};

// How an enabled or disabled edit is painted.
enum class PinturaControle {
    Padrao,     // window colour when enabled, menu colour when not
    FaceBotao,  // window colour when enabled, button face when not
    Amarelo,    // light yellow with black font while released, menu colour with grey font otherwise
};

struct EstadoControle {
    bool habilitado = false;
    PinturaControle pintura = PinturaControle::Padrao;
    bool operator==(const EstadoControle&) const = default;
};

// What the monophasic rules read of the item and the form.
struct SituacaoMonofasico {
    bool monofasico = false;  // the code is a monophasic fuel code in the fiscal table
    QString grupo;            // the code's last two characters
    bool automatico = false;  // the automatic entry-tax rules fill the taxes
    bool devolucao = false;   // a return invoice
    bool solicitaBoletim = false;  // the category asks for an occurrence bulletin
    bool reducaoHabilitada = false;  // the reduction edit as it stands
    bool liberaQtdRetencao = false, liberaValorRetencao = false;
    bool liberaQtdRetido = false, liberaValorRetido = false;
};

// The state of every control the code's group sets; a control it leaves as
// it is has no entry. A monophasic code of an unknown group sets nothing.
std::map<ControleMonofasico, EstadoControle> RegrasMonofasicoPorCst(const SituacaoMonofasico& s);

// The captions of the ICMS panel: an ad rem amount per unit on a fuel,
// a percentage otherwise.
struct RotulosIcms {
    QString aliquota, base, valor;
    bool percentualVisivel = true;
};
RotulosIcms RotulosMonofasico(bool monofasico);

// The DIFAL tab: an interstate or foreign entry, or a transport document
// that carries DIFAL.
bool AbaDifalVisivel(const QString& cfop, bool cteDifal);

// The ICMS highlighted on the supplier's document: typed on an untaxed code
// (a taxed one takes the computed ICMS), never on a locked invoice. Unset:
// the edit stays as it is (a fuel's group decides it).
struct EstadoIcmsDestacado {
    bool habilitado = false;
    bool somenteLeitura = false;
    bool alteraLeitura = false;  // false: read-only is left as it is
};
std::optional<EstadoIcmsDestacado> IcmsDestacadoHabilitado(bool monofasico, const QString& situacaoNota,
                                                           int tipoTributacao);

// The book-remark box on leaving the ICMS code: locked on a closed invoice,
// else open unless the code is typed by hand; a changed code from an empty
// one or away from a taxed one runs the box's own rule, and a change onto a
// taxed code ticks it (unless the code is typed by hand).
struct ObsLivrosAoSairCst {
    bool habilitado = false;
    enum class Acao { Nada, Clica, Marca, Desmarca } acao = Acao::Nada;
};
struct SituacaoObsLivros {
    QString situacaoNota;
    bool habilitaCheck = false;  // code "090" of a transfer or special-regime category
    bool cstMudou = false;
    bool cstAnteriorVazio = false;
    bool monofasico = false;
    QString tipoAnterior, tipoNovo;  // the codes' tax types as text, empty when missing
};
ObsLivrosAoSairCst ObsLivrosAoSairDoCst(const SituacaoObsLivros& s);

} // namespace ne::entry_invoice
