#include "entry_invoice/workbench/notas_destinadas_mde.h"

#include <QDateTime>

namespace ne::entry_invoice {
namespace {

void Rotulo(QWidget* pai, const QString& nome, const QString& texto, int x, int y, int largura, int altura)
{
    (new ui::Label(pai, nome, texto))->SetBounds(x, y, largura, altura);
}

} // namespace

TF_Notas_Destinadas_Mde::TF_Notas_Destinadas_Mde(QWidget* owner)
    : TFilter5(owner, QStringLiteral("F_Notas_Destinadas_Mde"))
{
    SetCaption(QStringLiteral("Manifestação do Destinatário"));
    SetBorderStyle(ui::FormBorderStyle::Dialog);
    resize(560, 420);
    SpeedButton2->SetCaption(QStringLiteral("Envia"));
    auto* corpo = new ui::Panel(this, QStringLiteral("pnCorpo"));
    corpo->SetAlign(ui::Align::Client);
    Rotulo(corpo, QStringLiteral("lbChaves"), QStringLiteral("Chaves"), 8, 4, 120, 18);
    Memo1 = new ui::Memo(corpo, QStringLiteral("Memo1"));
    Memo1->SetReadOnly(true);
    Memo1->SetBounds(8, 22, 540, 130);
    Rotulo(corpo, QStringLiteral("lbDataEvento"), QStringLiteral("Data Evento"), 8, 160, 120, 18);
    cxDataEvento = new ui::Label(corpo, QStringLiteral("cxDataEvento"),
                                 QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    cxDataEvento->SetBounds(8, 180, 150, 22);
    Rotulo(corpo, QStringLiteral("lbFuso"), QStringLiteral("Fuso"), 170, 160, 60, 18);
    edFuso = new ui::Edit(corpo, QStringLiteral("edFuso"));
    edFuso->SetText(QStringLiteral("-03:00"));
    edFuso->SetReadOnly(true);
    edFuso->SetBounds(170, 180, 70, 22);
    Rotulo(corpo, QStringLiteral("lbEvento"), QStringLiteral("Evento"), 250, 160, 120, 18);
    ComboBox1 = new ui::ComboBox(corpo, QStringLiteral("ComboBox1"));
    ComboBox1->SetBounds(250, 180, 298, 24);
    Rotulo(corpo, QStringLiteral("lbJustificativa"), QStringLiteral("Justificativa"), 8, 212, 120, 18);
    Memo2 = new ui::Memo(corpo, QStringLiteral("Memo2"));
    Memo2->SetBounds(8, 232, 540, 100);
}

void TF_Notas_Destinadas_Mde::OfereceEventos(bool cte, bool emDesacordo)
{
    QStringList itens;
    for (int i = 0; i <= int(EventoManifestacao::CancelamentoDesacordo); ++i)
        itens << DescricaoEvento(EventoManifestacao(i));
    if (!cte) {
        ComboBox1->SetItems(itens.mid(0, 4));
        ComboBox1->SetItemIndex(0);
        ComboBox1->SetEnabled(true);
        return;
    }
    ComboBox1->SetItems(itens);
    ComboBox1->SetItemIndex(int(emDesacordo ? EventoManifestacao::CancelamentoDesacordo : EventoManifestacao::Desacordo));
    ComboBox1->SetEnabled(false);
}

EventoManifestacao TF_Notas_Destinadas_Mde::Evento() const
{
    return EventoManifestacao(ComboBox1->ItemIndex());
}

} // namespace ne::entry_invoice
