#include "payables/payment_methods/leiaute_boleto.h"
#include "payables/payment_methods/leitor_codigo_barras.h"

#include <gtest/gtest.h>

namespace ne::payments {
namespace {

bool Numerica(const QString& coluna)
{
    return coluna == u"VALOR_DOCUMENTO" || coluna == u"CODIGO_BANCO";
}

QVariant Campo(const CorteBoleto& corte, const char* coluna)
{
    for (const CampoBoleto& c : corte.campos)
        if (c.nomeCampo == QLatin1String(coluna))
            return c.valor;
    return {};
}

TEST(LeiauteBoleto, PiecesOfOneColumnAreJoinedAsDigits)
{
    const QString codigo = QStringLiteral("00012345000012345678901234567890");
    const std::vector<RegraBoleto> regras = {
        {QStringLiteral("CODIGO_BANCO"), 1, 5},      // 00012
        {QStringLiteral("NOSSO_NUMERO"), 20, 5},
        {QStringLiteral("CODIGO_BANCO"), 6, 3},      // 345
        {QStringLiteral("NOSSO_NUMERO"), 30, 3},
        {QStringLiteral("valor_documento"), 9, 10},  // 0000123456
        {QStringLiteral("VALOR_DOCUMENTO"), 19, 1},  // 7
    };
    const CorteBoleto corte = CortaCodigo(codigo, regras, Numerica);
    ASSERT_TRUE(corte.recusa.isEmpty()) << corte.recusa.toStdString();
    EXPECT_EQ(Campo(corte, "CODIGO_BANCO").toDouble(), 12345);
    EXPECT_EQ(Campo(corte, "NOSSO_NUMERO").toString(), u"89012890");
    // Cents come last: the joined digits 00001234567 are 12345.67, not the
    // 1234.567 that joining "1234,56" and "7" as text would give.
    EXPECT_DOUBLE_EQ(Campo(corte, "VALOR_DOCUMENTO").toDouble(), 12345.67);
}

TEST(LeiauteBoleto, RefusesShortCodesBadNumbersAndUnknownColumns)
{
    const std::vector<RegraBoleto> ate44 = {{QStringLiteral("CAMPO_LIVRE"), 20, 25}};
    EXPECT_EQ(CortaCodigo(QString(43, u'1'), ate44, Numerica).recusa,
              QStringLiteral("Atenção! Quantidade de dígitos do Código de Barra é insuficiente para a parametrização "
                             "desse banco!\rExistem campos parametrizados que vão até a posição 44 e o código de "
                             "barras informado possui apenas 43 posições."));
    EXPECT_TRUE(CortaCodigo(QString(47, u'1'), ate44, Numerica).recusa.isEmpty()) << "what lies beyond is ignored";
    EXPECT_FALSE(CortaCodigo(QStringLiteral("12a45"), {{QStringLiteral("VALOR_DOCUMENTO"), 1, 5}}, Numerica)
                     .recusa.isEmpty());
    EXPECT_EQ(CortaCodigo(QStringLiteral("12345"), {{QStringLiteral("VALOR; DROP TABLE X"), 1, 5}}, Numerica).recusa,
              QStringLiteral("Campo inválido na configuração do boleto: VALOR; DROP TABLE X"));
    EXPECT_TRUE(CortaCodigo(QStringLiteral("12345"), {}, Numerica).campos.empty());
}

TEST(LeitorCodigoBarras, SettingsMapping)
{
    const ConfiguracaoLeitor padrao;
    struct Caso {
        ParametroLeitor parametro;
        qint32 velocidade;
        QSerialPort::DataBits dados;
        QSerialPort::StopBits parada;
        QSerialPort::Parity paridade;
        QSerialPort::FlowControl fluxo;
    } casos[] = {
        {{"COM1", 19200, 7, 1, "Par", "Nenhum"}, 19200, QSerialPort::Data7, QSerialPort::OneStop,
         QSerialPort::EvenParity, QSerialPort::NoFlowControl},
        {{"COM1", 115200, 9, 1.5, "Ímpar", "Software"}, 9600, QSerialPort::Data8, QSerialPort::OneAndHalfStop,
         QSerialPort::OddParity, QSerialPort::SoftwareControl},
        {{"COM1", 2400, 5, 2, "Marca", "Hardware"}, 2400, QSerialPort::Data5, QSerialPort::TwoStop,
         QSerialPort::MarkParity, QSerialPort::HardwareControl},
        {{"COM1", 4800, 6, 3, "Espaço", "Xon"}, 4800, QSerialPort::Data6, QSerialPort::TwoStop,
         QSerialPort::SpaceParity, QSerialPort::HardwareControl},
    };
    for (const Caso& c : casos) {
        const ConfiguracaoLeitor r = AplicaParametroLeitor(padrao, c.parametro);
        EXPECT_EQ(r.porta, u"COM1");
        EXPECT_EQ(r.velocidade, c.velocidade);
        EXPECT_EQ(r.bitsDados, c.dados);
        EXPECT_EQ(r.bitsParada, c.parada);
        EXPECT_EQ(r.paridade, c.paridade);
        EXPECT_EQ(r.controleFluxo, c.fluxo);
    }
}

TEST(LeitorCodigoBarras, FramingAndRouting)
{
    LeitorCodigoBarras leitor;
    QStringList lidas;
    leitor.OnLeitura = [&](const QString& texto) { lidas << texto; };
    leitor.Recebe("  2379975520");
    leitor.Recebe("0003700\r");
    EXPECT_TRUE(lidas.isEmpty());
    leitor.Recebe("\n836400000011\t\r\nsem fim");
    EXPECT_EQ(lidas, (QStringList{QStringLiteral("23799755200003700"), QStringLiteral("836400000011")}));

    using enum DestinoLeitura;
    EXPECT_EQ(DestinoDaLeitura(1, {}, QStringLiteral("11")), CodigoBoleto);
    EXPECT_EQ(DestinoDaLeitura(33, {}, QStringLiteral("11")), CodigoArrecadacao);
    EXPECT_EQ(DestinoDaLeitura(33, {}, QStringLiteral("31")), CodigoBoleto);
    EXPECT_EQ(DestinoDaLeitura(237, QStringLiteral("CNAB 240"), QStringLiteral("11")), CodigoArrecadacao);
    EXPECT_EQ(DestinoDaLeitura(237, QStringLiteral("PAGFOR"), QStringLiteral("11")), CodigoBoleto);
    EXPECT_EQ(DestinoDaLeitura(422, {}, QStringLiteral("COB")), Nenhum);
}

} // namespace
} // namespace ne::payments
