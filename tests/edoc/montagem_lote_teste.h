#pragma once
// A stand-in for the NF-e TX2 builder in the tests of the server roads: the
// lots numbered from 7001 on, each note's text only its key and number. A
// note without a key gets one of its company's CNPJ and its number, stored
// as the numbering stores it. A note listed in `falhas` fails its build the
// way the test says.
#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/envio_nfe_servidor.h"

#include "core/data_module.h"
#include "platform/data/database.h"
#include "platform/data/params.h"

#include <functional>
#include <map>

namespace ne::edoc::nfe::teste {

// A key of model 55 with the emission form digit where SEFAZ puts it, a
// numeric code other than the number and its check digit: the key the note
// goes out with in form `forma`.
inline QString Chave(const QString& cnpj, qlonglong numero, int forma = 1)
{
    const QString primeiras = QStringLiteral("422612") + cnpj + QStringLiteral("55001") +
                              QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0')) + QString::number(forma) +
                              QStringLiteral("%1").arg(numero + 10000000, 8, 10, QLatin1Char('0'));
    int soma = 0, peso = 2;
    for (qsizetype i = primeiras.size() - 1; i >= 0; --i) {
        soma += primeiras[i].digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    return primeiras + QString::number(soma % 11 < 2 ? 0 : 11 - soma % 11);
}

class MontagemDeTeste {
public:
    MontagemLoteServidor Montagem()
    {
        MontagemLoteServidor m;
        m.numeroLote = [this] { return double(++ultimoLote); };
        m.cabecalho = [](double n) {
            return QStringList{QStringLiteral("NumLote=%1").arg(qlonglong(n)), QStringLiteral("Formato=tx2")};
        };
        m.montar = [this](TNFe& nota, const OpcoesTX2NFe& opcoes, ui::RoadLog&) {
            caminhos.push_back(opcoes.caminho);
            if (const auto falha = falhas.find(nota.id_nota); falha != falhas.end())
                falha->second();
            const NotaSelecionadaNFe lida = LeNotasSelecionadasNFe({double(nota.id_nota)}).front();
            nota.chave_acesso = lida.chaveAcesso.isEmpty() ? DaChave(lida) : lida.chaveAcesso;
            nota.NFe = std::make_shared<QStringList>(
                QStringList{QStringLiteral("INCLUIR"), QStringLiteral("versao_A02=4.00"),
                            QStringLiteral("ID_A03=NFe") + nota.chave_acesso,
                            QStringLiteral("nNF_B08=") + lida.numeroDocumento, QStringLiteral("SALVAR")});
        };
        return m;
    }

    int ultimoLote = 7000;
    std::map<int, std::function<void()>> falhas;
    std::vector<CaminhoEmissao> caminhos;

private:
    static QString DaChave(const NotaSelecionadaNFe& nota)
    {
        data::Database& db = data::Database::ByAlias(core::AliasBanco(), QStringLiteral("teste"));
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(nota.idNotaFiscal);
        const QString cnpj = db.SelectRow(QStringLiteral("SELECT VORNA.SO_NUMERO(E.CGC) FROM VORNA_NFE.NOTA_FISCAL N "
                                                         "JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
                                                         "WHERE N.ID_NOTA_FISCAL = :ID"),
                                          params)[0]
                                 .toString();
        const QString chave = Chave(cnpj, nota.numeroDocumento.toLongLong(), nota.formaEmissao);
        params.CreateParam(data::ftString, QStringLiteral("C")).SetAsString(chave);
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :C WHERE ID_NOTA_FISCAL = :ID"), params);
        return chave;
    }
};

} // namespace ne::edoc::nfe::teste
