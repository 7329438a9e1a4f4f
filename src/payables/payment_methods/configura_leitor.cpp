/*
 * Shows the reader's serial port settings in combo boxes and turns the chosen items back into
 * QSerialPort values. Each fixed list is a table of captions and values; Combo fills a box from it
 * in table order, and Escolhido uses the box's index to find the value in the same table. The
 * settings passed to the constructor are kept in atual_ and stand in wherever the dialog gives no
 * usable choice. Configuracao reads the boxes when called, so it needs the dialog still alive.
 */
#include "payables/payment_methods/configura_leitor.h"

#include <QSerialPortInfo>

namespace ne::payments {
namespace {

// One line of a combo: its caption and the setting it stands for. The position in the table is the
// item index, so a box must be filled and read with the same table.
template <typename T>
struct Escolha {
    const char* legenda;
    T valor;
};

const Escolha<qint32> kVelocidades[] = {{"2400", 2400},   {"4800", 4800},   {"9600", 9600},   {"14400", 14400},
                                        {"19200", 19200}, {"38400", 38400}, {"57600", 57600}, {"115200", 115200}};
const Escolha<QSerialPort::DataBits> kBitsDados[] = {
    {"5", QSerialPort::Data5}, {"6", QSerialPort::Data6}, {"7", QSerialPort::Data7}, {"8", QSerialPort::Data8}};
// The item index cannot be cast to the setting: "1,5" is item 1, while Qt's OneAndHalfStop has the
// value 3.
const Escolha<QSerialPort::StopBits> kBitsParada[] = {
    {"1", QSerialPort::OneStop}, {"1,5", QSerialPort::OneAndHalfStop}, {"2", QSerialPort::TwoStop}};
const Escolha<QSerialPort::Parity> kParidades[] = {{"Nenhum", QSerialPort::NoParity},
                                                   {"Par", QSerialPort::EvenParity},
                                                   {"Ímpar", QSerialPort::OddParity},
                                                   {"Marca", QSerialPort::MarkParity},
                                                   {"Espaço", QSerialPort::SpaceParity}};
const Escolha<QSerialPort::FlowControl> kFluxos[] = {{"Nenhum", QSerialPort::NoFlowControl},
                                                     {"Hardware", QSerialPort::HardwareControl},
                                                     {"Software", QSerialPort::SoftwareControl}};

// A labelled combo of `escolhas` showing `atual`.
template <typename T, std::size_t N>
ui::ComboBox* Combo(QWidget* pai, const char* nome, const char* legenda, int topo, const Escolha<T> (&escolhas)[N], T atual)
{
    (new ui::Label(pai, QStringLiteral("lb_") + QLatin1String(nome), QString::fromUtf8(legenda)))->SetBounds(10, topo + 4, 130, 18);
    auto* combo = new ui::ComboBox(pai, QString::fromLatin1(nome));
    combo->SetBounds(150, topo, 200, 24);
    for (std::size_t i = 0; i < N; ++i) {
        combo->AddItem(QString::fromUtf8(escolhas[i].legenda));
        // With 19200 in force the fifth speed, index 4, is selected. A current value that is not
        // in the table selects nothing here.
        if (escolhas[i].valor == atual)
            combo->SetItemIndex(int(i));
    }
    return combo;
}

// Returns the value at the selected index, or `atual` when the index lies outside the table, as -1
// does with nothing selected. An unlisted setting is thus kept and not replaced by the first item.
template <typename T, std::size_t N>
T Escolhido(const ui::ComboBox* combo, const Escolha<T> (&escolhas)[N], T atual)
{
    const int i = combo->ItemIndex();
    return i >= 0 && i < int(N) ? escolhas[i].valor : atual;
}

} // namespace

TF_Configura_Leitor::TF_Configura_Leitor(QWidget* owner, const ConfiguracaoLeitor& atual)
    : TFilter(owner, QStringLiteral("F_Configura_Leitor")), atual_(atual)
{
    SetCaption(QStringLiteral("Leitor CodBar"));
    resize(370, 260);
    (new ui::Label(this, QStringLiteral("lb_cbPorta"), QStringLiteral("Porta")))->SetBounds(10, 74, 130, 18);
    cbPorta = new ui::ComboBox(this, QStringLiteral("cbPorta"), ui::ComboBox::Style::Editable);
    cbPorta->SetBounds(150, 70, 200, 24);
    for (const QSerialPortInfo& porta : QSerialPortInfo::availablePorts())
        cbPorta->AddItem(porta.portName());
    // The configured port may be absent from the machine's list, for instance with the reader
    // unplugged. Adding it keeps it selectable and makes sure that indexOf below finds it.
    if (!cbPorta->Items().contains(atual.porta))
        cbPorta->AddItem(atual.porta);
    cbPorta->SetItemIndex(int(cbPorta->Items().indexOf(atual.porta)));
    cbVelocidade = Combo(this, "cbVelocidade", "Bits por segundo", 100, kVelocidades, atual.velocidade);
    cbBitsDados = Combo(this, "cbBitsDados", "Bits de dados", 130, kBitsDados, atual.bitsDados);
    cbBitsParada = Combo(this, "cbBitsParada", "Bits de parada", 160, kBitsParada, atual.bitsParada);
    cbParidade = Combo(this, "cbParidade", "Paridade", 190, kParidades, atual.paridade);
    cbControleFluxo = Combo(this, "cbControleFluxo", "Controle de fluxo", 220, kFluxos, atual.controleFluxo);
}

ConfiguracaoLeitor TF_Configura_Leitor::Configuracao() const
{
    // Starting from the old settings keeps whatever the boxes do not cover; a blank port name also
    // leaves the old port.
    ConfiguracaoLeitor escolhida = atual_;
    if (!cbPorta->Text().trimmed().isEmpty())
        escolhida.porta = cbPorta->Text().trimmed();
    escolhida.velocidade = Escolhido(cbVelocidade, kVelocidades, atual_.velocidade);
    escolhida.bitsDados = Escolhido(cbBitsDados, kBitsDados, atual_.bitsDados);
    escolhida.bitsParada = Escolhido(cbBitsParada, kBitsParada, atual_.bitsParada);
    escolhida.paridade = Escolhido(cbParidade, kParidades, atual_.paridade);
    escolhida.controleFluxo = Escolhido(cbControleFluxo, kFluxos, atual_.controleFluxo);
    return escolhida;
}

} // namespace ne::payments
