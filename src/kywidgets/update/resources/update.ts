<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>KYUpdateDialog</name>
    <message><source>Update</source><translation>升级</translation></message>
</context>
<context>
    <name>PmUpdate</name>
    <message><source>Error</source><translation>错误</translation></message>
    <message><source>OK</source><translation>确定</translation></message>
    <message><source>There is a problem in your network, please retry</source><translation>您的网络出现问题，请重试</translation></message>
    <message><source>Update</source><translation>升级</translation></message>
</context>
<context>
    <name>PmUpdateBottom</name>
    <message><source>Cancel</source><translation>取消</translation></message>
    <message><source>Current version:%1</source><translation>当前版本：%1</translation></message>
    <message><source>Downloading the latest version... %1%</source><translation>正在下载... %1%</translation></message>
    <message><source>Getting new version...</source><translation>获取新版本中...</translation></message>
    <message><source>OK</source><translation>确定</translation></message>
    <message><source>The current is the latest version</source><translation>当前已是最新版本</translation></message>
    <message><source>This version is mandatory. You must update to continue using the software</source><translation>该版本为强制更新版本，您必须更新才能继续使用软件</translation></message>
    <message><source>Version:%1</source><translation>版本：%1</translation></message>
    <message><source>Update now</source><translation>立即升级</translation></message>
    <message><source>Do not update</source><translation>暂不升级</translation></message>
    <message><source>size:</source><translation>大小:</translation></message>
</context>
<context>
    <name>PmUpdateTop</name>
    <message><source>Find new version</source><translation>发现新版本</translation></message>
    <message><source>Teko teaching platform</source><translation>青禾上课平台</translation></message>
</context>
</TS>
