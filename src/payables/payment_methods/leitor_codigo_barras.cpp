#include "payables/payment_methods/leitor_codigo_barras.h"

#include "payables/payment_methods/formas_lancamento.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_desktop.h"

#include "platform/data/query.h"

namespace ne::payments {
namespace {

// Limits what a reader that never sends CR LF can pile up.
constexpr int kMaximoPendente = 4096;

QString SemControles(const QString& texto)
{
    int inicio = 0;
    int fim = int(texto.size());
    auto descartavel = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; };
    while (inicio < fim && descartavel(texto[inicio]))
        ++inicio;
    while (fim > inicio && descartavel(texto[fim - 1]))
        --fim;
    return texto.mid(inicio, fim - inicio);
}

} // namespace

ConfiguracaoLeitor AplicaParametroLeitor(ConfiguracaoLeitor atual, const ParametroLeitor& p)
{
    atual.porta = p.porta;
    switch (p.bitsSegundos) {
    case 2400: case 4800: case 9600: case 14400: case 19200: case 38400: atual.velocidade = p.bitsSegundos; break;
    default: break;
    }
    switch (p.bitsDados) {
    case 5: atual.bitsDados = QSerialPort::Data5; break;
    case 6: atual.bitsDados = QSerialPort::Data6; break;
    case 7: atual.bitsDados = QSerialPort::Data7; break;
    case 8: atual.bitsDados = QSerialPort::Data8; break;
    default: break;
    }
    atual.bitsParada = p.bitsParada == 1 ? QSerialPort::OneStop
                       : p.bitsParada == 1.5 ? QSerialPort::OneAndHalfStop
                                             : QSerialPort::TwoStop;
    atual.paridade = p.paridade == u"Nenhum" ? QSerialPort::NoParity
                     : p.paridade == u"Par"   ? QSerialPort::EvenParity
                     : p.paridade == u"Ímpar" ? QSerialPort::OddParity
                     : p.paridade == u"Marca" ? QSerialPort::MarkParity
                                              : QSerialPort::SpaceParity;
    if (p.controleFluxo == u"Nenhum")
        atual.controleFluxo = QSerialPort::NoFlowControl;
    else if (p.controleFluxo == u"Hardware")
        atual.controleFluxo = QSerialPort::HardwareControl;
    else if (p.controleFluxo == u"Software")
        atual.controleFluxo = QSerialPort::SoftwareControl;
    return atual;
}

std::optional<ParametroLeitor> LeParametroLeitor()
{
    data::Query q;
    q.SetDatabaseName(core::AliasBanco());
    q.SQL().SetText(QStringLiteral("SELECT * FROM VORNA_PCP.PARAMETRO_BALANCA "
                                   "WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA AND ESTACAO = :ESTACAO"));
    q.ParamByName(u"CODIGO_EMPRESA").SetAsInteger(core::EmpresaAtual());
    q.ParamByName(u"ESTACAO").SetAsString(core::NomeEstacao().toUpper());
    q.Open();
    if (q.IsEmpty())
        return std::nullopt;
    return ParametroLeitor{q.FieldByName(u"PORTA_LEITOR").AsString(),
                           int(q.FieldByName(u"BITS_SEGUNDOS_LEITOR").AsFloat()),
                           int(q.FieldByName(u"BITS_DADOS_LEITOR").AsFloat()),
                           q.FieldByName(u"BITS_PARADA_LEITOR").AsFloat(),
                           q.FieldByName(u"PARIDADE_LEITOR").AsString(),
                           q.FieldByName(u"CONTROLE_FLUXO_LEITOR").AsString()};
}

DestinoLeitura DestinoDaLeitura(int bancoModalidade, const QString& leiautePagfor, const QString& modalidade)
{
    const bool contas = modalidade == u"11";
    switch (bancoModalidade) {
    case 1: case 341: case 356: case 399: case 409: case 745: return DestinoLeitura::CodigoBoleto;
    case 33: case 41: case 637: case 748: case 756:
        return contas ? DestinoLeitura::CodigoArrecadacao : DestinoLeitura::CodigoBoleto;
    case 237:
        return contas && leiautePagfor == kLeiauteCnab240 ? DestinoLeitura::CodigoArrecadacao
                                                          : DestinoLeitura::CodigoBoleto;
    default: return DestinoLeitura::Nenhum;
    }
}

LeitorCodigoBarras::LeitorCodigoBarras(QObject* owner) : QObject(owner)
{
    connect(&porta_, &QSerialPort::readyRead, this, [this] { Recebe(porta_.readAll()); });
}

LeitorCodigoBarras::~LeitorCodigoBarras() = default;

bool LeitorCodigoBarras::Abre(const ConfiguracaoLeitor& configuracao)
{
    Fecha();
    configuracao_ = configuracao;
    porta_.setPortName(configuracao.porta);
    porta_.setBaudRate(configuracao.velocidade);
    porta_.setDataBits(configuracao.bitsDados);
    porta_.setStopBits(configuracao.bitsParada);
    porta_.setParity(configuracao.paridade);
    porta_.setFlowControl(configuracao.controleFluxo);
    if (!porta_.open(QIODevice::ReadOnly))
        return false;
    if (OnConexao)
        OnConexao(true);
    return true;
}

void LeitorCodigoBarras::Fecha()
{
    pendente_.clear();
    if (!porta_.isOpen())
        return;
    porta_.close();
    if (OnConexao)
        OnConexao(false);
}

bool LeitorCodigoBarras::Conectado() const
{
    return porta_.isOpen();
}

QString LeitorCodigoBarras::Erro() const
{
    return porta_.errorString();
}

void LeitorCodigoBarras::Recebe(const QByteArray& dados)
{
    pendente_ += dados;
    for (qsizetype fim = pendente_.indexOf("\r\n"); fim >= 0; fim = pendente_.indexOf("\r\n")) {
        const QString leitura = SemControles(QString::fromLatin1(pendente_.left(fim)));
        pendente_.remove(0, fim + 2);
        if (OnLeitura)
            OnLeitura(leitura);
    }
    if (pendente_.size() > kMaximoPendente)
        pendente_.clear();
}

} // namespace ne::payments
