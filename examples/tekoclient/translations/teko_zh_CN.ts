<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>KYMainControl</name>
    <message><source>error</source><translation>错误</translation></message>
    <message><source>Parameter error</source><translation>参数错误</translation></message>
    <message><source>OK</source><translation>确定</translation></message>
    <message><source>Your account is being used</source><translation>您的账号正在其他地方使用</translation></message>
    <message><source>There is something unexpected about connecting to the server. Please quit and re enter the classroom</source><translation>连接服务器出现异常，请退出后重新进入教室</translation></message>
</context>
<context>
    <name>KYUpdateManager</name>
    <message><source>create dir failed</source><translation>创建目录失败</translation></message>
    <message><source>create file failed</source><translation>创建文件失败</translation></message>
    <message><source>download error</source><translation>下载出错</translation></message>
    <message><source>Cancel</source><translation>取消</translation></message>
    <message><source>Download official website</source><translation>官网下载</translation></message>
</context>
</TS>
