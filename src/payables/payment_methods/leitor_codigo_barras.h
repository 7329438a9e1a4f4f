#pragma once
// The workstation's optical bar-code reader on a serial port: its settings
// from VORNA_PCP.PARAMETRO_BALANCA (company and workstation), the framing of
// what it sends into one reading per CR LF, and the routing of a reading to
// the code field of the payment method's bank and kind.
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <functional>
#include <optional>

namespace ne::payments {

struct ConfiguracaoLeitor {
    QString porta = QStringLiteral("COM2");
    qint32 velocidade = 9600;
    QSerialPort::DataBits bitsDados = QSerialPort::Data8;
    QSerialPort::StopBits bitsParada = QSerialPort::OneStop;
    QSerialPort::Parity paridade = QSerialPort::NoParity;
    QSerialPort::FlowControl controleFluxo = QSerialPort::HardwareControl;
};

// A settings row as stored.
struct ParametroLeitor {
    QString porta;
    int bitsSegundos = 0;
    int bitsDados = 0;
    double bitsParada = 0;
    QString paridade;
    QString controleFluxo;
};

// The stored settings over `atual`: a value outside the known ones leaves
// that setting as it was (stop bits: 1, 1.5, else two; parity: a text
// outside the four known is space).
ConfiguracaoLeitor AplicaParametroLeitor(ConfiguracaoLeitor atual, const ParametroLeitor& parametro);

// The settings of the current company and workstation; nothing without a row.
std::optional<ParametroLeitor> LeParametroLeitor();

// Which code field a reading goes to.
enum class DestinoLeitura { CodigoBoleto, CodigoArrecadacao, Nenhum };
DestinoLeitura DestinoDaLeitura(int bancoModalidade, const QString& leiautePagfor, const QString& modalidade);

class LeitorCodigoBarras : public QObject {
    Q_OBJECT
public:
    explicit LeitorCodigoBarras(QObject* owner = nullptr);
    ~LeitorCodigoBarras() override;

    // Closes the port, applies `configuracao` and opens it again; false when
    // it cannot be opened (the port stays closed).
    bool Abre(const ConfiguracaoLeitor& configuracao);
    void Fecha();
    bool Conectado() const;
    const ConfiguracaoLeitor& Configuracao() const { return configuracao_; }
    QString Erro() const;

    // One reading, trimmed of blanks and control characters.
    std::function<void(const QString&)> OnLeitura;
    // The port was opened or closed.
    std::function<void(bool conectado)> OnConexao;

    // Splits what arrived into readings ended by CR LF; a partial reading
    // waits for the rest.
    void Recebe(const QByteArray& dados);

private:
    QSerialPort porta_;
    ConfiguracaoLeitor configuracao_;
    QByteArray pendente_;
};

} // namespace ne::payments
